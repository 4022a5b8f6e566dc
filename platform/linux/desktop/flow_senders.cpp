/*
 * Matches the first packets of flows to the local sockets that could have sent them. Sockets are
 * grouped by local port, and each flow is then tested against those on its source port by
 * protocol, family, local address and peer. A separate probe asks the kernel whether one more
 * socket could join a port.
 */
#include "platform/linux/desktop/flow_senders.h"

#include <algorithm>
#include <unordered_map>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "core/base/unique_fd.h"

namespace klv::platform {

namespace {

/// The family of an address that it can send from.
bool canSendFrom(const KernelSocket& socket, const SocketEnd& from) {
  return from.isIpv4() ? !socket.ipv6Only : socket.isIpv6;
}

}  // namespace

std::vector<FlowSender> sendersOf(std::span<const NewFlow> flows, std::span<const KernelSocket> sockets,
                                  std::span<const Ipv6> ownAddresses) {
  // Several sockets can hold one port, so a port may have many entries.
  std::unordered_multimap<uint16_t, const KernelSocket*> byPort;
  for (const KernelSocket& socket : sockets) byPort.emplace(socket.local.port, &socket);

  std::vector<FlowSender> senders;
  for (const NewFlow& flow : flows) {
    const KernelSocket* bound = nullptr;
    const KernelSocket* connected = nullptr;
    std::vector<const KernelSocket*> couldHave;
    for (auto [it, end] = byPort.equal_range(flow.from.port); it != end; ++it) {
      const KernelSocket& socket = *it->second;
      if (socket.isUdp != flow.isUdp || !canSendFrom(socket, flow.from)) continue;
      // A socket with a local address must match the flow's source exactly. One bound to every
      // address matches only this machine's own addresses, which leaves out flows that are merely
      // forwarded.
      if (socket.local.hasAddress() ? socket.local != flow.from
                                    : std::ranges::count(ownAddresses, flow.from.address) == 0) {
        continue;
      }
      const bool sendsThere = socket.remote == flow.to;
      // A connection's ends are its own; only a datagram may come from a socket without a peer.
      if (!sendsThere && (socket.remote.hasAddress() || !socket.isUdp)) continue;
      couldHave.push_back(&socket);
      if (sendsThere && !connected) connected = &socket;
      if (!socket.remote.hasAddress() && !bound) bound = &socket;
    }
    // A connected socket wins over one without a peer, whichever comes first in the table. The
    // results point into `sockets`, which must outlive them.
    if (const KernelSocket* sender = connected ? connected : bound) {
      if (!flow.isUdp) couldHave = {sender};
      senders.push_back({sender, flow.to, std::move(couldHave)});
    }
  }
  return senders;
}

bool portCanBeShared(const KernelSocket& socket) {
  const bool ipv6 = socket.isIpv6;
  const UniqueFd probe(::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  // Without a probe the answer is unknown, and the port counts as one that can be shared.
  if (!probe) return true;
  const int on = 1;
  for (const int option : {SO_REUSEADDR, SO_REUSEPORT})
    ::setsockopt(probe.get(), SOL_SOCKET, option, &on, sizeof on);
  // An address of the documentation's, which is nobody's, so that the probe can take no datagram.
  if (ipv6) {
    ::setsockopt(probe.get(), IPPROTO_IPV6, IPV6_FREEBIND, &on, sizeof on);
    sockaddr_in6 address{.sin6_family = AF_INET6, .sin6_port = htons(socket.local.port)};
    ::inet_pton(AF_INET6, "2001:db8::1", &address.sin6_addr);
    // Only EADDRINUSE means that the port is closed to others. Without the free bind, an address
    // that is not this machine's would fail with another error, and every port would seem open to
    // sharing.
    return ::bind(probe.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ||
           errno != EADDRINUSE;
  }
  ::setsockopt(probe.get(), IPPROTO_IP, IP_FREEBIND, &on, sizeof on);
  sockaddr_in address{.sin_family = AF_INET, .sin_port = htons(socket.local.port)};
  ::inet_pton(AF_INET, "192.0.2.1", &address.sin_addr);
  return ::bind(probe.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ||
         errno != EADDRINUSE;
}

}  // namespace klv::platform
