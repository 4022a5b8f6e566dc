// Stands behind a node's fronts where a real node has the kernel's WireGuard: one peer on a TUN interface,
// made of the extension's own parts. It shows what the rest of the path can carry.

#include <poll.h>

#include "core/base/files.h"
#include "core/base/text.h"
#include "core/engine/pipeline.h"
#include "core/engine/waker.h"
#include "core/transport/receive_batch.h"
#include "platform/linux/tun/tun_device.h"
#include "platform/linux/tun/tun_flow.h"

namespace klv {
namespace {

using namespace std::chrono_literals;
using transport::SocketAddress;
using transport::UdpSocket;

/// Sends to where the last datagram came from.
class Replies final : wireguard::Outlet {
 public:
  explicit Replies(const UdpSocket& socket) : socket_(socket) {}

  void send(wireguard::Peer& peer, wireguard::OutgoingBatch& batch) {
    peer.transmit(batch, *this);
    flush();
  }

  void heard_from(const SocketAddress& remote) {
    const std::lock_guard lock(remote_mutex_);
    remote_ = remote;
  }

 private:
  MutableByteView reserve(size_t size) override {
    if (size > room_.size()) flush();
    return reserved_ = room_.first(size);
  }

  void commit() override {
    unsent_.push_back(reserved_);
    room_ = room_.subspan(reserved_.size());
  }

  void flush() {
    std::unique_lock lock(remote_mutex_);
    const auto remote = remote_;
    lock.unlock();
    if (remote) std::ignore = socket_.send(unsent_, &*remote);
    unsent_.clear();
    room_ = buffer_;
  }

  const UdpSocket& socket_;
  std::mutex remote_mutex_;
  std::optional<SocketAddress> remote_;
  std::vector<ByteView> unsent_;
  Bytes buffer_ = Bytes(256 << 10);
  MutableByteView room_ = buffer_, reserved_;
};

void write_to(platform::PacketFlow& flow, std::span<const ByteView> packets) {
  thread_local std::vector<const uint8_t*> pointers;
  thread_local std::vector<size_t> lengths;
  pointers.clear();
  lengths.clear();
  for (const ByteView packet : packets) {
    pointers.push_back(packet.data());
    lengths.push_back(packet.size());
  }
  flow.writePackets({pointers.data(), lengths.data(), packets.size()});
}

void send_through(engine::Pipeline& pipeline, platform::PacketBatch batch) {
  thread_local std::vector<ByteView> packets;
  packets.clear();
  for (size_t i = 0; i < batch.count; ++i) packets.push_back(batch[i]);
  pipeline.send(packets);
}

Result<> serve(wireguard::Peer& peer, const UdpSocket& socket, platform::PacketFlow& flow) {
  const engine::Waker waker = KLV_TRY(engine::Waker::create());
  Replies replies(socket);
  engine::Pipeline pipeline(peer, {.transmit = [&](auto& batch) { replies.send(peer, batch); },
                                   .deliver = [&](auto packets) { write_to(flow, packets); },
                                   .answer_due = [&] { waker.wake(); }});
  flow.startReading([&](platform::PacketBatch batch) { send_through(pipeline, batch); });

  transport::ReceiveBatch incoming(16);
  std::vector<ByteView> messages;
  while (true) {
    const auto [woken, ready] = waker.wait(250ms, socket.fd(), POLLIN);
    if (woken || !ready) pipeline.send({});
    const auto datagrams = incoming.receive(socket).value();
    if (!datagrams.empty()) replies.heard_from(*datagrams.back().from);
    messages.clear();
    for (const auto& datagram : datagrams) messages.push_back(datagram.bytes);
    pipeline.receive(messages, wireguard::Moment::now().uptime);
  }
}

/// Returns only with a failure.
Result<> run(const char* interface, const char* listen, const char* key_file, const char* peer_key) {
  const auto key = KLV_TRY(WgPrivateKey::from_base64(trim(KLV_TRY(read_text(key_file)))));
  const auto remote_key = KLV_TRY(WgPublicKey::from_base64(peer_key));
  wireguard::Peer peer(KLV_TRY(wireguard::Handshake::between(key, remote_key)), {});

  const auto address = SocketAddress::parse(listen);
  if (!address) return fail("{} is not an address with a port", listen);
  const UdpSocket socket = KLV_TRY(UdpSocket::bind(*address));
  platform::TunFlow flow(KLV_TRY(platform::TunDevice::create(interface)).fd, [](Error) { std::abort(); });
  return serve(peer, socket, flow);
}

}  // namespace
}  // namespace klv

int main(int argc, char** argv) {
  const auto outcome = argc == 5 ? klv::run(argv[1], argv[2], argv[3], argv[4])
                                 : klv::fail("usage: bench-peer INTERFACE LISTEN KEY_FILE PEER_KEY");
  fmt::print(stderr, "{}\n", outcome.error());
  return 1;
}
