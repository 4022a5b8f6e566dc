/*
 * Decides how a socket's traffic travels and folds sockets without a peer into group records.
 * Folding comes first in a sample: the record gets the remote "*", which classify then takes for
 * unconnected and, outside the tunnel, local. The functions keep no state, so the tunnel's
 * interface and the bypass flag come in with each call.
 */
#include "apps/desktop/model/activity/route_rules.h"

#include <QStringList>
#include <map>

#include "apps/desktop/model/tunnel/direct_app.h"
#include "core/base/ip.h"

namespace klv::app {
namespace {

// A local address without a colon is used whole, and "fe80::12" gives "12". An address of nothing
// but colons leaves no pieces and is used as it is.
QString groupKey(const RawConnection& socket) {
  const QStringList pieces = socket.local.split(':', Qt::SkipEmptyParts);
  return QString::number(socket.process.pid) + '|' + socket.proto + '|' +
         (pieces.empty() ? socket.local : pieces.last());
}

// Needs at least one member, since the largest of none is undefined. The caller creates a group by
// adding its first socket.
RawConnection merged(const QString& key, const std::vector<RawConnection>& members,
                     const std::optional<QString>& tunnelInterface) {
  // A member on the tunnel's interface represents the group even if others moved more, so that the
  // group counts as vpn. With no tunnel nothing matches, and the busiest member is taken.
  auto shown = std::ranges::find(members, tunnelInterface, &RawConnection::interface);
  if (shown == members.end()) {
    shown = std::ranges::max_element(members, {},
                                     [](const RawConnection& it) { return it.bytesIn + it.bytesOut; });
  }
  RawConnection group = *shown;
  group.key = key;
  group.remote = "*";
  group.port.clear();
  // The two maxima may come from different members: 5 in and 3 out beside 9 in and 0 out give 9
  // and 3.
  group.bytesIn = std::ranges::max(members, {}, &RawConnection::bytesIn).bytesIn;
  group.bytesOut = std::ranges::max(members, {}, &RawConnection::bytesOut).bytesOut;
  return group;
}

}  // namespace

std::optional<ActivityRoute> classify(const RawConnection& socket, const Routing& routing) {
  using enum ActivityRoute;
  using platform::LinkKind;
  // The order of these tests matters. The carrier comes before the interface check because it may
  // have no interface, and our own interface before the address check because peers inside the
  // tunnel have private addresses.
  if (socket.isCarrier) return carrier;
  if (socket.interface.isEmpty() || socket.link == LinkKind::loopback) return std::nullopt;
  if (socket.interface == routing.tunnelInterface) return vpn;
  // The socket's own address says nothing: inside most VPNs it is a private one.
  if (isUnconnected(socket) || isLocalAddress(socket.remote)) return local;
  // Reached just for peers beyond the local network, so a printer seen through another VPN's
  // interface still counts as local.
  if (socket.link == LinkKind::tunnel) return otherTunnel;
  return routing.hasBypassRules ? bypass : outside;
}

bool isLocalAddress(const QString& address) {
  // "::" means that there is no peer, so it is kept from counting as a local address.
  if (address.contains(':')) return address != "::" && !DirectApp::routable(address);
  static constexpr Subnet4 local[] = {
      {{10, 0, 0, 0}, 8},    {{127, 0, 0, 0}, 8},    {{169, 254, 0, 0}, 16},
      {{172, 16, 0, 0}, 12}, {{192, 168, 0, 0}, 16}, {{224, 0, 0, 0}, 3},
  };
  const auto ip = Ipv4::parse(address.toStdString());
  // Text that does not parse, such as "10.0.0", is not local.
  return ip && std::ranges::any_of(local, [&](Subnet4 subnet) { return subnet.contains(*ip); });
}

// The "*" is what a folded record carries, so such a record is still recognized after merging.
bool isUnconnected(const RawConnection& socket) {
  const QString& remote = socket.remote;
  return remote.isEmpty() || remote == "0.0.0.0" || remote == "::" || remote == "*";
}

std::vector<RawConnection> mergeUnconnected(const std::vector<RawConnection>& sockets,
                                            const std::optional<QString>& tunnelInterface) {
  std::vector<RawConnection> folded;
  std::map<QString, std::vector<RawConnection>> groups;
  for (const RawConnection& socket : sockets) {
    (isUnconnected(socket) ? groups[groupKey(socket)] : folded).push_back(socket);
  }
  // The map is sorted by key, so the groups come in the same order whatever the order of the
  // sockets.
  for (const auto& [key, members] : groups) folded.push_back(merged(key, members, tunnelInterface));
  return folded;
}

}  // namespace klv::app
