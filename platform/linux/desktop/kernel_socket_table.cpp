#include "platform/linux/desktop/kernel_socket_table.h"

#include "platform/host/host_call.h"
#include "platform/host/provider_identity.h"
#include "platform/linux/desktop/links.h"

namespace klv::platform {
namespace {

Result<std::vector<UdpFlow>> udpFlows() {
  return KLV_TRY(callHost(ListUdpFlows{})).reply.answerTo<ListUdpFlows>();
}

/// Asks for the route as the socket's own packets do, since the rules look at the source and the owner.
uint32_t routedInterface(NetlinkSocket& routes, const KernelSocket& socket) {
  const SocketEnd& to = socket.destination;
  if (socket.boundInterface != 0 || !to.hasAddress()) return socket.boundInterface;
  const uint8_t family = to.isIpv4() ? AF_INET : AF_INET6;
  const auto bits = static_cast<uint8_t>(8 * to.addressBytes().size());
  NetlinkRequest request(RTM_GETROUTE, 0,
                         rtmsg{.rtm_family = family, .rtm_dst_len = bits, .rtm_src_len = bits});
  request.withBytes(RTA_DST, to.addressBytes()).with(RTA_UID, socket.uid);
  if (socket.local.hasAddress()) request.withBytes(RTA_SRC, socket.local.addressBytes());

  uint32_t index = 0;
  std::ignore = routes.ask(request, [&](const nlmsghdr& route) {
    const ByteView interface = Attributes::after<rtmsg>(route)[RTA_OIF];
    if (interface.size() == sizeof index) index = load_le<uint32_t>(interface.data());
  });
  return index;
}

RawConnection describe(const KernelSocket& socket, const Process& owner) {
  return {.key = QString::number(socket.cookie),
          .process = owner.id,
          .processName = QString::fromStdString(owner.name),
          .isCarrier = socket.uid == outsideTunnelUid,
          .proto = socket.isUdp ? "UDP" : "TCP",
          .local = QString::fromStdString(socket.local.addressText()),
          .remote = QString::fromStdString(socket.remote.addressText()),
          .port = socket.remote.hasAddress() ? QString::number(socket.remote.port) : QString(),
          .bytesIn = socket.bytes.in,
          .bytesOut = socket.bytes.out};
}

}  // namespace

Result<std::vector<RawConnection>> KernelSocketTable::read(Detail detail) {
  const std::scoped_lock lock(mutex_);
  std::vector<KernelSocket> sockets = KLV_TRY(listSockets(detail));
  std::vector<RawConnection> connections;

  if (detail == Detail::peers) {
    updateOwners(peerOwners_, sockets);
    for (const KernelSocket& socket : sockets) {
      const Process& owner = peerOwners_[socket.cookie];
      if (owner.id.pid > 0) connections.push_back(describe(socket, owner));
    }
    return connections;
  }

  updateOwners(trafficOwners_, sockets);
  udpMeter_.measure(sockets, udpFlows().value_or(std::vector<UdpFlow>()));
  NetlinkSocket routes = KLV_TRY(NetlinkSocket::open(NETLINK_ROUTE));
  auto links = KLV_TRY(listLinks(routes));
  for (const KernelSocket& socket : sockets) {
    const Link& link = links[routedInterface(routes, socket)];
    RawConnection& connection = connections.emplace_back(describe(socket, trafficOwners_[socket.cookie]));
    connection.interface = link.name;
    connection.link = link.kind;
  }
  return connections;
}

std::optional<QString> KernelSocketTable::tunnelHolding(const QString& address) {
  auto routes = NetlinkSocket::open(NETLINK_ROUTE);
  const auto links = routes ? listLinks(*routes) : fail(routes.error());
  if (!links) return std::nullopt;
  const std::optional<Ipv4> wanted = Ipv4::parse(address.toStdString());
  for (const auto& [index, link] : *links) {
    if (link.kind == LinkKind::tunnel && std::ranges::count(link.addresses, wanted) > 0) return link.name;
  }
  return std::nullopt;
}

void KernelSocketTable::updateOwners(Owners& owners, std::span<const KernelSocket> sockets) {
  std::unordered_set<uint32_t> unknown;
  for (const KernelSocket& socket : sockets) {
    if (socket.uid == geteuid() && !owners.contains(socket.cookie)) unknown.insert(socket.inode);
  }
  auto found = socketOwners(unknown);

  Owners current;
  for (const KernelSocket& socket : sockets) {
    current[socket.cookie] = unknown.contains(socket.inode) ? found[socket.inode] : owners[socket.cookie];
  }
  owners = std::move(current);
}

}  // namespace klv::platform
