#include "platform/linux/desktop/udp_meter.h"

namespace klv::platform {
namespace {

using SocketsByPort = std::unordered_multimap<uint16_t, KernelSocket*>;

/// As the kernel delivers: to a connected socket before one that is only bound.
KernelSocket* socketAt(const SocketsByPort& sockets, const SocketEnd& local, const SocketEnd& remote) {
  KernelSocket* bound = nullptr;
  for (auto [it, end] = sockets.equal_range(local.port); it != end; ++it) {
    KernelSocket* socket = it->second;
    if (socket->local.hasAddress() && socket->local != local) continue;
    if (socket->remote == remote) return socket;
    if (!socket->remote.hasAddress()) bound = socket;
  }
  return bound;
}

/// A flow that expired and began again counts from zero.
uint64_t growth(uint64_t before, uint64_t now) { return now >= before ? now - before : now; }

void credit(KernelSocket& socket, const SocketEnd& peer, ByteCounts bytes) {
  socket.destination = peer;
  socket.bytes.in += bytes.in;
  socket.bytes.out += bytes.out;
}

}  // namespace

void UdpMeter::measure(std::span<KernelSocket> sockets, std::span<const UdpFlow> flows) {
  SocketsByPort byPort;
  for (KernelSocket& socket : sockets) {
    if (!socket.isUdp) continue;
    socket.bytes = totals_[socket.cookie];
    byPort.emplace(socket.local.port, &socket);
  }

  auto earlier = std::exchange(flows_, {});
  for (const UdpFlow& flow : flows) {
    flows_[flow.id] = flow;
    const uint64_t forth = growth(earlier[flow.id].bytesFromFirst, flow.bytesFromFirst);
    const uint64_t back = growth(earlier[flow.id].bytesFromSecond, flow.bytesFromSecond);
    KernelSocket* first = socketAt(byPort, flow.first, flow.second);
    KernelSocket* second = socketAt(byPort, flow.second, flow.first);
    if (first != nullptr) credit(*first, flow.second, {.in = back, .out = forth});
    // A socket that is bound to every address would also match a port on another machine.
    if (second != nullptr && (first == nullptr || second->local.hasAddress())) {
      credit(*second, flow.first, {.in = forth, .out = back});
    }
  }

  totals_.clear();
  for (const auto& [port, socket] : byPort) totals_[socket->cookie] = socket->bytes;
}

}  // namespace klv::platform
