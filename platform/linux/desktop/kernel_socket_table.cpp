/*
 * Lists the kernel's sockets as connections with their processes, links and byte counts, and
 * watches for new senders. A reading fetches the sockets, brings a cache of owners up to date and
 * then describes each socket. Peers and traffic have separate caches, and one lock covers both. A
 * watch matches new flows to sockets instead, and keeps a cache of its own.
 */
#include "platform/linux/desktop/kernel_socket_table.h"

#include <ifaddrs.h>
#include <netinet/in.h>

#include "platform/host/host_call.h"
#include "platform/host/provider_identity.h"
#include "platform/linux/desktop/flow_senders.h"
#include "platform/linux/desktop/links.h"
#include "platform/linux/desktop/sender_watch.h"

namespace klv::platform {
namespace {

Result<std::vector<UdpFlow>> udpFlows() {
  return KLV_TRY(callHost(ListUdpFlows{})).reply.answerTo<ListUdpFlows>();
}

/// Asks for the route as the socket's own packets do, since the rules look at the source and the owner.
uint32_t routedInterface(NetlinkSocket& routes, const KernelSocket& socket) {
  const SocketEnd& to = socket.destination;
  // A socket that is tied to an interface needs no lookup, and one without a destination has no
  // route to ask for, which gives 0.
  if (socket.boundInterface != 0 || !to.hasAddress()) return socket.boundInterface;
  const uint8_t family = to.isIpv4() ? AF_INET : AF_INET6;
  // The prefix covers the whole address: 4 bytes give 32 bits, 16 give 128.
  const auto bits = static_cast<uint8_t>(8 * to.addressBytes().size());
  NetlinkRequest request(RTM_GETROUTE, 0,
                         rtmsg{.rtm_family = family, .rtm_dst_len = bits, .rtm_src_len = bits});
  request.withBytes(RTA_DST, to.addressBytes()).with(RTA_UID, socket.uid);
  if (socket.local.hasAddress()) request.withBytes(RTA_SRC, socket.local.addressBytes());

  // Stays 0 when the request fails or the route names no interface.
  uint32_t index = 0;
  std::ignore = routes.ask(request, [&](const nlmsghdr& route) {
    const ByteView interface = Attributes::after<rtmsg>(route)[RTA_OIF];
    if (interface.size() == sizeof index) index = load_le<uint32_t>(interface.data());
  });
  return index;
}

std::vector<Ipv6> ownAddresses() {
  std::vector<Ipv6> addresses;
  ifaddrs* list = nullptr;
  // With an empty list, sockets that are bound to every address match no flow in sendersOf.
  if (::getifaddrs(&list) != 0) return addresses;
  for (const ifaddrs* each = list; each != nullptr; each = each->ifa_next) {
    const sockaddr* address = each->ifa_addr;
    // An interface may be listed without an address.
    if (address == nullptr) continue;
    if (address->sa_family == AF_INET) {
      const auto& ip = reinterpret_cast<const sockaddr_in*>(address)->sin_addr;
      addresses.push_back(SocketEnd::of({reinterpret_cast<const uint8_t*>(&ip), sizeof ip}, 0).address);
    } else if (address->sa_family == AF_INET6) {
      const auto& ip = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
      addresses.push_back(SocketEnd::of({reinterpret_cast<const uint8_t*>(&ip), sizeof ip}, 0).address);
    }
  }
  ::freeifaddrs(list);
  return addresses;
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

/// `owners` are those of the sockets that sent before, which are looked for once, and are none where no
/// process that `among` takes holds the socket. A flow counts only where no other process could have sent it.
std::vector<RawConnection> describeSenders(std::span<const NewFlow> flows,
                                           std::unordered_map<uint64_t, Process>& owners,
                                           const std::function<bool(ProcessId)>& among) {
  const Result<std::vector<KernelSocket>> sockets = listSenders();
  if (!sockets) return {};
  std::vector<FlowSender> senders = sendersOf(flows, *sockets, ownAddresses());
  // One candidate of another user is enough to drop the flow, even if the likely sender belongs to
  // this user.
  std::erase_if(senders, [](const FlowSender& sender) {
    return std::ranges::any_of(sender.couldHave,
                               [](const KernelSocket* socket) { return socket->uid != geteuid(); });
  });

  std::unordered_set<uint32_t> unknown;
  for (const FlowSender& sender : senders) {
    // All candidates are looked up, not just the likely sender, because the test for a sole
    // process below compares them all.
    for (const KernelSocket* socket : sender.couldHave) {
      if (!owners.contains(socket->cookie)) unknown.insert(socket->inode);
    }
  }
  const auto found = socketOwners(unknown, [&](const Process& process) { return among(process.id); });
  // Only sockets that are still listed are carried over, so the cache does not grow with closed
  // ones. Owners are found by inode but kept by cookie, since an inode number can be given to a
  // later socket.
  std::unordered_map<uint64_t, Process> current;
  for (const KernelSocket& socket : *sockets) {
    if (const auto known = owners.find(socket.cookie); known != owners.end()) {
      current.insert(*known);
    } else if (unknown.contains(socket.inode)) {
      const auto owner = found.find(socket.inode);
      // An empty process records that the search found nobody, which saves searching again at the
      // next flow.
      current.emplace(socket.cookie, owner != found.end() ? owner->second : Process());
    }
  }
  owners = std::move(current);

  std::vector<RawConnection> connections;
  for (const FlowSender& sender : senders) {
    const Process& owner = owners[sender.socket->cookie];
    if (owner.id.pid <= 0) continue;
    // Two sockets of one process on a port still name a single sender; with two processes the flow
    // is left out. The probe of the port comes last, and only for a UDP socket that is bound to
    // every address.
    const bool isTheOnlySender = std::ranges::all_of(
        sender.couldHave, [&](const KernelSocket* socket) { return owners[socket->cookie].id == owner.id; });
    // Another program may have shared the port, sent, and gone.
    if (!isTheOnlySender ||
        (sender.socket->isUdp && !sender.socket->local.hasAddress() && portCanBeShared(*sender.socket))) {
      continue;
    }
    // A copy, because one unconnected socket may have sent several of these flows, each to a
    // different peer.
    KernelSocket socket = *sender.socket;
    socket.remote = sender.peer;
    connections.push_back(describe(socket, owner));
  }
  return connections;
}

}  // namespace

Result<std::vector<RawConnection>> KernelSocketTable::read(Detail detail) {
  // Held for the whole reading, which changes the owner caches and the UDP meter.
  const std::scoped_lock lock(mutex_);
  std::vector<KernelSocket> sockets = KLV_TRY(listSockets(detail));
  std::vector<RawConnection> connections;

  if (detail == Detail::peers) {
    updateOwners(peerOwners_, sockets);
    for (const KernelSocket& socket : sockets) {
      const Process& owner = peerOwners_[socket.cookie];
      // Here a socket without a known process is left out, whereas the traffic list below keeps it
      // with an empty one.
      if (owner.id.pid > 0) connections.push_back(describe(socket, owner));
    }
    return connections;
  }

  updateOwners(trafficOwners_, sockets);
  // A host that cannot list its flows leaves the meter with an empty list and does not fail the
  // reading.
  udpMeter_.measure(sockets, udpFlows().value_or(std::vector<UdpFlow>()));
  NetlinkSocket routes = KLV_TRY(NetlinkSocket::open(NETLINK_ROUTE));
  auto links = KLV_TRY(listLinks(routes));
  for (const KernelSocket& socket : sockets) {
    // The route is asked for each socket, since its source address and user can lead it to another
    // link than its neighbour's.
    const Link& link = links[routedInterface(routes, socket)];
    RawConnection& connection = connections.emplace_back(describe(socket, trafficOwners_[socket.cookie]));
    connection.interface = link.name;
    connection.link = link.kind;
  }
  return connections;
}

std::optional<QString> KernelSocketTable::tunnelHolding(const QString& address) {
  auto routes = NetlinkSocket::open(NETLINK_ROUTE);
  // A failure to open the netlink socket is passed on as a failed listing, so one test below
  // covers both.
  const auto links = routes ? listLinks(*routes) : fail(routes.error());
  if (!links) return std::nullopt;
  const std::optional<Ipv4> wanted = Ipv4::parse(address.toStdString());
  for (const auto& [index, link] : *links) {
    if (link.kind == LinkKind::tunnel && std::ranges::count(link.addresses, wanted) > 0) return link.name;
  }
  return std::nullopt;
}

std::unique_ptr<SocketTable::Watch> KernelSocketTable::watchSenders(std::function<bool(ProcessId)> among,
                                                                    Senders onSenders) {
  // The cache moves into the callback and lives as long as it does. Nothing of the table is
  // captured, so a watch needs neither the table nor its lock.
  return SenderWatch::start(
      [owners = Owners(), among = std::move(among)](std::span<const NewFlow> flows) mutable {
        return describeSenders(flows, owners, among);
      },
      std::move(onSenders));
}

void KernelSocketTable::updateOwners(Owners& owners, std::span<const KernelSocket> sockets) {
  std::unordered_set<uint32_t> unknown;
  for (const KernelSocket& socket : sockets) {
    // Only this user's sockets are searched for, and only when their cookie is new, so a steady
    // set of sockets costs no search.
    if (socket.uid == geteuid() && !owners.contains(socket.cookie)) unknown.insert(socket.inode);
  }
  auto found = socketOwners(unknown);

  Owners current;
  for (const KernelSocket& socket : sockets) {
    // Another user's socket gets an empty process here. So does one whose owner was not found, and
    // it is not searched for again while it stays listed.
    current[socket.cookie] = unknown.contains(socket.inode) ? found[socket.inode] : owners[socket.cookie];
  }
  owners = std::move(current);
}

}  // namespace klv::platform
