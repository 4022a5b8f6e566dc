#include "node/fronts/tls_tunnel.h"

#include <netinet/tcp.h>

#include "core/base/answer_wait.h"
#include "core/transport/shape.h"
#include "node/common/runtime.h"
#include "node/fronts/scratch.h"

namespace klv::tls_front {
namespace {

using namespace node;
using namespace transport;

/// What its frame adds to a full-sized message at most; small ones may make the buffer grow.
constexpr size_t frame_overhead = frame_codec::header_size + shape::header_size + 255;
/// What TLS adds to each record of at most 16 KiB.
constexpr size_t record_overhead = 32;
/// Frames are put together a record's worth at a time, so that TLS finds them in the nearest cache.
constexpr size_t record_room = 16384;

/// From WireGuard on this machine, for the worker's tunnels together, as they all wait for it alike.
AnswerWait& answers_on_this_thread() {
  thread_local AnswerWait answers;
  return answers;
}

/// Left alone, the two sockets would queue megabytes for a slow client, and every packet would wait behind
/// them.
void limit_queues(int client, const UdpSocket& upstream) {
  const int unsent = 256 << 10;
  ::setsockopt(client, IPPROTO_TCP, TCP_NOTSENT_LOWAT, &unsent, sizeof unsent);
  upstream.limit_waiting_bytes(1 << 20);
}

class Tunnel {
 public:
  Tunnel(TlsStream& client, UdpSocket upstream, const Limits& limits)
      : client_(client), upstream_(std::move(upstream)), limits_(limits) {}

  Task<Result<>> run(Bytes after_token) {
    limit_queues(client_.tcp().fd(), upstream_);
    co_await join(end_with(client_to_wg(std::move(after_token))), end_with(wg_to_client()));
    co_return result_.value_or(Result<>());
  }

 private:
  /// The pump that ends first decides the result, and stops the other.
  Task<> end_with(Task<Result<>> pump) {
    Result<> result = co_await std::move(pump);
    if (!result_) result_ = std::move(result);
    client_.tcp().readiness().interrupt();
    from_wg_.interrupt();
  }

  Task<Result<>> client_to_wg(Bytes after_token) {
    KLV_CO_TRY(relay_frames(after_token));
    while (true) {
      while (const auto count = KLV_CO_TRY(client_.try_read(scratch_.staging))) {
        if (*count == 0) co_return frames_.finish();
        KLV_CO_TRY(relay_frames(MutableByteView(scratch_.staging).first(*count)));
      }
      KLV_CO_TRY(co_await client_.tcp().readiness().readable(last_frame_ + limits_.client_silence));
      KLV_CO_TRY(client_.pull(scratch_.incoming));
    }
  }

  /// The frames before a bad one are still sent on.
  Result<> relay_frames(MutableByteView bytes) {
    scratch_.outgoing.clear();
    const Result<size_t> frames = unwrap(bytes, scratch_.outgoing);
    KLV_TRY(upstream_.send(scratch_.outgoing));
    if (KLV_TRY(frames) == 0) return {};
    last_frame_ = Clock::now();
    if (bytes.size() <= AnswerWait::lone_size) {
      if (const auto wait = answers_.sent(last_frame_); wait.count() > 0) stay_awake_for(wait);
    }
    return {};
  }

  /// Gives the number of frames, chaff included.
  Result<size_t> unwrap(MutableByteView bytes, std::vector<ByteView>& messages) {
    size_t count = 0;
    frames_.feed(bytes);
    while (const auto body = KLV_TRY(frames_.next())) {
      if (const auto payload = KLV_TRY(shape::decode(*body))) messages.push_back(*payload);
      ++count;
    }
    return count;
  }

  Task<Result<>> wg_to_client() {
    while (true) {
      const Result<> ready = co_await from_wg_.readable(after(draw_chaff_pause()));
      if (!ready && !ready.error().is(std::errc::timed_out)) co_return ready;
      if (ready && answers_.received(Clock::now())) may_sleep();
      KLV_CO_TRY(ready ? queue_waiting_messages() : queue_chaff());
      KLV_CO_TRY(co_await client_.flush(never));
    }
  }

  Duration draw_chaff_pause() {
    return Duration(
        scratch_.random.between(limits_.min_chaff_pause.count(), limits_.max_chaff_pause.count()));
  }

  /// The frames of one batch share their records, as each record costs as much to seal as a few frames do.
  /// Only what has already come is put together, so no datagram waits for a later one.
  Result<> queue_waiting_messages() {
    const auto messages = KLV_TRY(scratch_.batch.receive(upstream_));
    size_t size = 0;
    for (const auto& message : messages) size += message.bytes.size() + frame_overhead;
    // A piece is sealed once another frame might not fit, so each record holds more than this.
    const size_t least_record = record_room - frame_codec::max_frame;
    client_.reserve(size + (size / least_record + 1) * record_overhead);

    const MutableByteView room = MutableByteView(scratch_.staging).first(record_room);
    size_t used = 0;
    for (const auto& message : messages) {
      const ByteView payload = message.bytes;
      if (payload.size() > shape::max_payload) return fail("no frame can carry {} bytes", payload.size());
      if (used + frame_codec::max_frame > room.size())
        KLV_TRY(client_.queue(room.first(std::exchange(used, 0)), true));
      std::memcpy(room.data() + used + shape::payload_offset, payload.data(), payload.size());
      used += shape::frame_in_place(room.subspan(used), payload.size(), scratch_.random);
    }
    return used > 0 ? client_.queue(room.first(used)) : Result<>();
  }

  Result<> queue_chaff() {
    const MutableByteView room = scratch_.staging;
    return client_.queue(room.first(shape::frame_in_place(room, 0, scratch_.random)));
  }

  TlsStream& client_;
  const UdpSocket upstream_;
  const Limits& limits_;
  Scratch& scratch_ = Scratch::of_this_thread();

  Readiness from_wg_{upstream_.fd()};
  frame_codec::Reader frames_;
  Instant last_frame_ = Clock::now();
  std::optional<Result<>> result_;
  AnswerWait& answers_ = answers_on_this_thread();
};

}  // namespace

Task<Result<>> run_tunnel(TlsStream& client, Bytes after_token, UdpSocket upstream, const Limits& limits) {
  Tunnel tunnel(client, std::move(upstream), limits);
  co_return co_await tunnel.run(std::move(after_token));
}

}  // namespace klv::tls_front
