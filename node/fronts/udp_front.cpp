#include "node/fronts/udp_front.h"

#include <algorithm>

#include "core/base/answer_wait.h"
#include "node/common/readiness.h"
#include "node/fronts/scratch.h"
#include "node/fronts/udp_sessions.h"

// Sends are never waited for, and their errors are ignored. A full socket buffer is the queue of a
// bottleneck: what does not fit is dropped, as a router would drop it.

namespace klv::udp_front {
namespace {

using namespace node;
using transport::SocketAddress;
using transport::UdpSocket;
using Datagrams = std::span<const transport::ReceiveBatch::Datagram>;

/// What the receive loop shares with the pumps.
struct Front {
  Front(UdpSocket front_socket, Config front_config)
      : socket(std::move(front_socket)), config(std::move(front_config)) {}

  const UdpSocket socket;
  const Config config;
  SessionTable sessions{config.upstream, config.limits};
  /// From WireGuard on this machine, whatever the session, so that a lone message's answer finds the pump's
  /// worker awake.
  AnswerWait answers;
};

/// Disguises messages for one client side by side, so that they leave in few system calls.
class Replies {
 public:
  Replies(const UdpSocket& socket, const SocketAddress& client, const obfs::Codec& codec)
      : socket_(socket), client_(client), codec_(codec) {
    scratch_.outgoing.clear();
  }

  void add(ByteView message) {
    if (obfs::Codec::kind_of(message) == obfs::data) {
      codec_.encode_data_in_place(stage(codec_.data_prefix(), message), scratch_.random);
    } else {
      for (const Bytes& datagram : codec_.encode(message, scratch_.random)) stage(0, datagram);
    }
  }

  void send() {
    std::ignore = socket_.send(scratch_.outgoing, &client_);
    scratch_.outgoing.clear();
    room_ = scratch_.staging;
  }

 private:
  MutableByteView stage(size_t gap, ByteView bytes) {
    const size_t size = gap + bytes.size();
    if (size > room_.size()) send();
    const MutableByteView datagram = std::exchange(room_, room_.subspan(size)).first(size);
    std::memcpy(datagram.data() + gap, bytes.data(), bytes.size());
    scratch_.outgoing.push_back(datagram);
    return datagram;
  }

  const UdpSocket& socket_;
  const SocketAddress& client_;
  const obfs::Codec& codec_;
  Scratch& scratch_ = Scratch::of_this_thread();
  MutableByteView room_ = scratch_.staging;
};

void relay_to_client(const Front& front, const SocketAddress& client, const Session& session) {
  const auto messages = Scratch::of_this_thread().batch.receive(session.upstream);
  if (!messages) return logger.debug("upstream recv", {{"e", messages.error()}});

  Replies replies(front.socket, client, front.config.codecs[session.codec.load(std::memory_order_relaxed)]);
  for (const auto& message : *messages) replies.add(message.bytes);
  replies.send();
}

Task<> pump_back(std::shared_ptr<Front> front, SocketAddress client, std::shared_ptr<Session> session) {
  Readiness upstream(session->upstream.fd());
  while (true) {
    const Result<> ready = co_await upstream.readable(after(front->config.limits.udp_idle));
    if (ready) {
      if (front->answers.received(Clock::now())) may_sleep();
      relay_to_client(*front, client, *session);
    } else if (front->sessions.expire(client, Clock::now())) {
      co_return;
    } else if (!ready.error().is(std::errc::timed_out)) {
      // The kernel has no room to watch one more socket just now.
      logger.debug("upstream recv", {{"e", ready.error()}});
      co_await sleep_for(std::chrono::seconds(1));
    }
  }
}

/// Tries codec `index` first, and leaves there the one that fitted.
std::optional<MutableByteView> decode(std::span<const obfs::Codec> codecs, size_t& index,
                                      MutableByteView datagram) {
  if (const auto message = codecs[index].decode_in_place(datagram)) return message;
  for (size_t other = 0; other < codecs.size(); ++other) {
    if (other == index) continue;
    if (const auto message = codecs[other].decode_in_place(datagram)) {
      index = other;
      return message;
    }
  }
  return std::nullopt;
}

/// All of `datagrams` are from one client.
void relay_to_wireguard(Runtime& runtime, const std::shared_ptr<Front>& front, Datagrams datagrams) {
  const SocketAddress& client = *datagrams.front().from;
  size_t codec = front->sessions.likely_codec(client);

  std::vector<ByteView>& messages = Scratch::of_this_thread().outgoing;
  messages.clear();
  for (const auto& datagram : datagrams) {
    if (const auto message = decode(front->config.codecs, codec, datagram.bytes))
      messages.push_back(*message);
  }

  // A message that gets no session is dropped, and the next one asks again.
  for (std::span rest = messages; !rest.empty(); rest = rest.subspan(1)) {
    if (const auto admitted = front->sessions.admit(client, codec, Clock::now())) {
      Session& session = *admitted->session;
      if (admitted->is_new) session.pump = runtime.spawn(pump_back(front, client, admitted->session));
      std::ignore = session.upstream.send(rest);
      if (rest.size() == 1 && rest.front().size() <= AnswerWait::lone_size) {
        if (const auto wait = front->answers.sent(Clock::now()); wait.count() > 0)
          runtime.keep_awake(session.pump, wait);
      }
      return;
    }
  }
}

/// Takes off the leading datagrams that have one sender.
Datagrams take_run(Datagrams& datagrams) {
  const SocketAddress* first = datagrams.front().from;
  const auto end =
      std::ranges::find_if(datagrams, [&](auto& d) { return d.from != first && *d.from != *first; });
  const size_t count = end - datagrams.begin();
  return std::exchange(datagrams, datagrams.subspan(count)).first(count);
}

}  // namespace

Task<Result<>> run(Runtime& runtime, UdpSocket socket, Config config) {
  const SocketAddress listen = KLV_CO_TRY(SocketAddress::of_socket(socket.fd()));
  logger.info("udp front up",
              {{"listen", listen}, {"upstream", config.upstream}, {"param_sets", config.codecs.size()}});

  const auto front = std::make_shared<Front>(std::move(socket), std::move(config));
  Readiness clients(front->socket.fd());
  while (true) {
    KLV_CO_TRY(co_await clients.readable(never));
    Datagrams datagrams = KLV_CO_TRY(Scratch::of_this_thread().batch.receive(front->socket));
    while (!datagrams.empty()) relay_to_wireguard(runtime, front, take_run(datagrams));
  }
}

}  // namespace klv::udp_front
