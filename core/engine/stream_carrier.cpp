#include "core/engine/stream_carrier.h"

namespace klv::engine {
namespace {

using namespace std::chrono_literals;
namespace frame_codec = transport::frame_codec;
namespace shape = transport::shape;

/// As the node does it, so that the two directions look alike.
constexpr Uptime min_chaff_pause = 4s, max_chaff_pause = 20s;
constexpr auto silence_of_dead_stream = max_chaff_pause + 5s;

}  // namespace

StreamCarrier::StreamCarrier(const obfs::Params& params, StreamSink sink, Inlet inlet, Log log,
                             const Waker& tunnel)
    : token_(transport::auth_token(params)),
      sink_(std::move(sink)),
      inlet_(std::move(inlet)),
      log_(std::move(log)),
      tunnel_(tunnel),
      outgoing_(max_chunk) {}

StreamId StreamCarrier::open() {
  const std::lock_guard lock(latest_mutex_);
  latest_ = {latest_.id + 1, true, wireguard::Moment::now().uptime};
  tunnel_.wake();
  return latest_.id;
}

void StreamCarrier::close(StreamId stream) {
  const std::lock_guard lock(latest_mutex_);
  if (stream != latest_.id) return;
  latest_.is_open = false;
  tunnel_.wake();
}

StreamCarrier::Latest StreamCarrier::latest() {
  const std::lock_guard lock(latest_mutex_);
  return latest_;
}

/// False for a stream that is not the open one.
bool StreamCarrier::note_input(StreamId stream, Uptime now) {
  const std::lock_guard lock(latest_mutex_);
  if (stream != latest_.id || !latest_.is_open) return false;
  latest_.heard_at = now;
  return true;
}

void StreamCarrier::input(StreamId stream, ByteView bytes) {
  const std::lock_guard lock(input_mutex_);
  const Uptime now = wireguard::Moment::now().uptime;
  while (!bytes.empty() && note_input(stream, now)) {
    if (std::exchange(reading_, stream) != stream) reader_ = {};
    const ByteView chunk = bytes.first(std::min(bytes.size(), max_chunk));
    bytes = bytes.subspan(chunk.size());

    const auto unframed = unframe(chunk);
    if (!messages_.empty()) inlet_(messages_, now);
    if (!unframed) {
      log_(LogLevel::error, fmt::format("stream: {}", unframed.error()));
      close(stream);
    }
  }
}

Result<> StreamCarrier::unframe(ByteView chunk) {
  messages_.clear();
  reader_.feed(chunk);
  while (const auto body = KLV_TRY(reader_.next())) {
    if (const auto message = KLV_TRY(shape::decode(*body))) messages_.push_back(*message);
  }
  return {};
}

bool StreamCarrier::begin_batch() {
  const Latest stream = latest();
  const StreamId current = stream.is_open ? stream.id : 0;
  while (last_ended_ < stream.id && last_ended_ + 1 != current) sink_(++last_ended_, std::nullopt);
  if (std::exchange(writing_, current) == current || current == 0) return false;

  std::ranges::copy(token_.bytes, outgoing_.begin());
  used_ = token_.bytes.size();
  return true;
}

MutableByteView StreamCarrier::reserve(size_t size) {
  if (writing_ == 0 || size > shape::max_payload) return {};
  if (used_ + frame_codec::max_frame > outgoing_.size()) flush();
  reserved_ = size;
  return MutableByteView(outgoing_).subspan(used_ + shape::payload_offset, size);
}

void StreamCarrier::commit() {
  used_ += shape::frame_in_place(MutableByteView(outgoing_).subspan(used_), reserved_, random_);
}

void StreamCarrier::end_batch(Uptime now) {
  if (writing_ == 0 || (used_ == 0 && now < chaff_at_)) return;
  if (used_ == 0) used_ = shape::frame_in_place(outgoing_, 0, random_);
  flush();
  chaff_at_ = now + Uptime(random_.between(min_chaff_pause.count(), max_chaff_pause.count()));
}

void StreamCarrier::flush() { sink_(writing_, ByteView(outgoing_).first(std::exchange(used_, 0))); }

void StreamCarrier::tick(Uptime now, bool unanswered) {
  // TCP alone would take many minutes to give up a connection whose path is gone.
  const Latest stream = latest();
  if (!unanswered || !stream.is_open || now - stream.heard_at < silence_of_dead_stream) return;
  log_(LogLevel::error, "stream: the node has gone silent");
  close(stream.id);
}

}  // namespace klv::engine
