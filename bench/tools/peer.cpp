// Stands behind a node's fronts where a real node has the kernel's WireGuard: one peer on a TUN interface,
// made of the extension's own parts. It shows what the rest of the path can carry.

#include "core/wireguard/peer.h"

#include <poll.h>

#include "core/base/files.h"
#include "core/base/text.h"
#include "core/transport/receive_batch.h"
#include "platform/linux/tun/tun_device.h"
#include "platform/linux/tun/tun_flow.h"

namespace klv {
namespace {

using transport::SocketAddress;
using transport::UdpSocket;
using wireguard::Moment;

/// Sends to where the peer was last heard from.
class SendingSide final : wireguard::Outlet {
 public:
  SendingSide(wireguard::Peer& peer, const UdpSocket& socket) : peer_(peer), socket_(socket) {}

  void send(platform::PacketBatch batch) {
    const std::lock_guard lock(mutex_);
    packets_.clear();
    for (size_t i = 0; i < batch.count; ++i) packets_.push_back(batch[i]);
    peer_.send(packets_, Moment::now(), *this);
    flush();
  }

  void move_to(const SocketAddress& remote) {
    const std::lock_guard lock(mutex_);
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
    if (remote_) std::ignore = socket_.send(unsent_, &*remote_);
    unsent_.clear();
    room_ = buffer_;
  }

  wireguard::Peer& peer_;
  const UdpSocket& socket_;
  std::mutex mutex_;
  std::optional<SocketAddress> remote_;
  std::vector<ByteView> packets_, unsent_;
  Bytes buffer_ = Bytes(128 << 10);
  MutableByteView room_ = buffer_, reserved_;
};

void deliver(std::span<const ByteView> packets, platform::PacketFlow& flow) {
  static std::vector<const uint8_t*> pointers;
  static std::vector<size_t> lengths;
  pointers.clear();
  lengths.clear();
  for (const ByteView packet : packets) {
    pointers.push_back(packet.data());
    lengths.push_back(packet.size());
  }
  flow.writePackets({pointers.data(), lengths.data(), packets.size()});
}

Result<> serve(wireguard::Peer& peer, const UdpSocket& socket, platform::PacketFlow& flow,
               SendingSide& sending) {
  transport::ReceiveBatch batch(16);
  std::vector<MutableByteView> messages;
  std::vector<ByteView> packets;
  std::optional<SocketAddress> remote;
  while (true) {
    pollfd readable{socket.fd(), POLLIN};
    if (::poll(&readable, 1, 250) == 0) sending.send({});
    const auto datagrams = KLV_TRY(batch.receive(socket));
    messages.clear();
    packets.clear();
    for (const auto& datagram : datagrams) messages.push_back(datagram.bytes);

    const auto received = peer.receive(messages, {}, Moment::now().uptime, packets);
    if (received.authentic && remote != *datagrams.back().from)
      sending.move_to(remote.emplace(*datagrams.back().from));
    if (received.answer_due) sending.send({});
    deliver(packets, flow);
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
  SendingSide sending(peer, socket);
  platform::TunFlow flow(KLV_TRY(platform::TunDevice::create(interface)).fd, [](Error) { std::abort(); });
  flow.startReading([&](platform::PacketBatch batch) { sending.send(batch); });
  return serve(peer, socket, flow, sending);
}

}  // namespace
}  // namespace klv

int main(int argc, char** argv) {
  const auto outcome = argc == 5 ? klv::run(argv[1], argv[2], argv[3], argv[4])
                                 : klv::fail("usage: bench-peer INTERFACE LISTEN KEY_FILE PEER_KEY");
  fmt::print(stderr, "{}\n", outcome.error());
  return 1;
}
