#include "core/engine/testing/echo_node.h"

#include <functional>

#include <poll.h>

#include "core/transport/receive_batch.h"
#include "core/transport/shape.h"
#include "core/transport/token.h"

namespace klv::engine::testing {
namespace {

using namespace transport;
using namespace std::chrono_literals;

config::TunnelConfig device_config(const WgPublicKey& node, const UdpSocket& socket) {
  FastRandom random;
  const HostPort endpoint{"127.0.0.1", SocketAddress::of_socket(socket.fd()).value().port()};
  return {{WgPrivateKey::generate(), Ipv4(10, 0, 0, 2), 32, {}, obfs::Params::generate(random)},
          {.public_key = node, .endpoint = endpoint, .tls = config::TlsFront{endpoint, "node.example", {}}}};
}

}  // namespace

EchoNode::EchoNode()
    : socket_(UdpSocket::bind(SocketAddress::of("127.0.0.1", 0).value()).value()),
      config_(device_config(key_.public_key(), socket_)),
      waker_(Waker::create().value()),
      station_(key_, config_.interface.private_key.public_key()),
      thread_(std::bind_front(&EchoNode::serve, this)) {}

std::vector<Bytes> EchoNode::echo(std::vector<Bytes> messages) {
  const std::lock_guard lock(mutex_);
  const auto now = wireguard::Moment::now();
  return station_.send(station_.receive(std::move(messages), now), now);
}

void EchoNode::serve(std::stop_token stop) {
  const std::stop_callback on_stop(stop, [&] { waker_.wake(); });
  const obfs::Codec codec(params());
  FastRandom random;
  ReceiveBatch batch(8);
  while (!waker_.wait(1h, socket_.fd(), POLLIN).woken) {
    const auto incoming = batch.receive(socket_).value();
    if (incoming.empty()) continue;
    std::vector<Bytes> messages, outgoing;
    for (const auto& datagram : incoming) {
      if (auto message = codec.decode(datagram.bytes)) messages.push_back(*std::move(message));
    }
    junk_ += incoming.size() - messages.size();
    for (const Bytes& message : echo(std::move(messages)))
      std::ranges::move(codec.encode(message, random), std::back_inserter(outgoing));
    socket_.send(std::vector<ByteView>(outgoing.begin(), outgoing.end()), incoming.back().from).value();
  }
}

Bytes EchoNode::Stream::answer(Bytes bytes) {
  MutableByteView chunk = bytes;
  if (!std::exchange(has_token_, true)) {
    if (!text_of(chunk).starts_with(text_of(auth_token(node_->params()))))
      throw std::runtime_error("no token");
    chunk = chunk.subspan(token_size);
  }
  std::vector<Bytes> messages;
  reader_.feed(chunk);
  while (const auto body = reader_.next().value()) {
    if (const auto message = shape::decode(*body).value()) messages.push_back(copy_of(*message));
  }
  // The engine promises whole frames.
  reader_.finish().value();

  Bytes answer;
  FastRandom random;
  for (const Bytes& message : node_->echo(std::move(messages)))
    frame_codec::write(answer, shape::encode(message, random)).value();
  return answer;
}

}  // namespace klv::engine::testing
