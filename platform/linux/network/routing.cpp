#include "platform/linux/network/routing.h"

#include <algorithm>

#include <linux/fib_rules.h>
#include <net/if.h>

#include "core/base/unique_fd.h"
#include "platform/host/provider_identity.h"

namespace klv::platform {
namespace {

constexpr uint16_t create = NLM_F_CREATE | NLM_F_EXCL;
constexpr uint32_t firstRulePriority = 60;

/// The kernel's type of route for each `Route::Way`.
constexpr std::array<uint8_t, 3> routeTypes{RTN_THROW, RTN_UNICAST, RTN_UNREACHABLE};

/// A kernel that was started without IPv6 sends none, and knows no routes for it.
bool kernelHas(uint8_t family) {
  static const bool hasIpv6 =
      UniqueFd(::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0)) || errno != EAFNOSUPPORT;
  return family == AF_INET || hasIpv6;
}

NetlinkRequest addressRequest(uint16_t change, uint32_t link, const Prefix& address) {
  const ifaddrmsg header{.ifa_family = address.family(),
                         .ifa_prefixlen = address.length,
                         .ifa_flags = IFA_F_NODAD,
                         .ifa_index = link};
  return NetlinkRequest(change, change == RTM_NEWADDR ? create : 0, header)
      .withBytes(IFA_LOCAL, address.address)
      .with(IFA_FLAGS, uint32_t{IFA_F_NODAD | IFA_F_NOPREFIXROUTE});
}

NetlinkRequest routeRequest(uint16_t change, uint32_t link, const Route& route) {
  const bool isNew = change == RTM_NEWROUTE;
  const rtmsg header{.rtm_family = route.destination.family(),
                     .rtm_dst_len = route.destination.length,
                     .rtm_protocol = RTPROT_KERNEL,
                     .rtm_scope = static_cast<uint8_t>(isNew ? RT_SCOPE_UNIVERSE : RT_SCOPE_NOWHERE),
                     .rtm_type = routeTypes[std::to_underlying(route.way)]};
  NetlinkRequest request(change, isNew ? create : 0, header);
  request.with(RTA_TABLE, Routing::table).withBytes(RTA_DST, route.destination.address);
  // A metric for each way lets the new way to a destination stand before the old one goes.
  request.with(RTA_PRIORITY, uint32_t{1} + std::to_underlying(route.way));
  if (isNew && route.way == Route::Way::tunnel) request.with(RTA_OIF, link);
  return request;
}

std::optional<Route> routeOf(const nlmsghdr& message) {
  const auto& header = headerOf<rtmsg>(message);
  const ByteView table = Attributes::after<rtmsg>(message)[RTA_TABLE];
  const auto* type = std::ranges::find(routeTypes, header.rtm_type);
  if (table.empty() || load_le<uint32_t>(table.data()) != Routing::table || type == routeTypes.end())
    return {};

  Bytes address = copy_of(Attributes::after<rtmsg>(message)[RTA_DST]);
  address.resize(header.rtm_family == AF_INET ? 4 : 16);
  return Route{static_cast<Route::Way>(type - routeTypes.begin()), {address, header.rtm_dst_len}};
}

/// The provider's traffic jumps over our table, so that it never loops back into the tunnel and other rules
/// still apply to it. The last rule is the one that diverts traffic.
std::array<NetlinkRequest, 4> ruleRequests(uint16_t change, uint8_t family) {
  constexpr uint32_t afterTable = firstRulePriority + 3;
  const auto rule = [&](uint32_t priority, uint8_t action) {
    const fib_rule_hdr header{.family = family, .action = action};
    // Network managers sweep away rules that they do not know, unless these are the kernel's.
    return NetlinkRequest(change, change == RTM_NEWRULE ? create : 0, header)
        .with(FRA_PRIORITY, priority)
        .with(FRA_PROTOCOL, uint8_t{RTPROT_KERNEL});
  };
  return {
      rule(afterTable, FR_ACT_NOP),
      rule(firstRulePriority, FR_ACT_GOTO)
          .with(FRA_UID_RANGE, fib_rule_uid_range{outsideTunnelUid, outsideTunnelUid})
          .with(FRA_GOTO, afterTable),
      rule(firstRulePriority + 1, FR_ACT_GOTO).with(FRA_FWMARK, outsideTunnelMark).with(FRA_GOTO, afterTable),
      rule(firstRulePriority + 2, FR_ACT_TO_TBL).with(FRA_TABLE, Routing::table)};
}

}  // namespace

Prefix Prefix::of(Subnet4 subnet) {
  Prefix prefix{Bytes(4), subnet.prefix};
  store_be<uint32_t>(prefix.address.data(), subnet.network.value);
  return prefix;
}

Prefix Prefix::of(const Subnet6& subnet) { return {copy_of(subnet.network), subnet.prefix}; }

Result<Routing> Routing::open() { return Routing(KLV_TRY(NetlinkSocket::open(NETLINK_ROUTE))); }

Result<> Routing::bringUp(uint32_t link, uint16_t mtu) {
  const ifinfomsg header{.ifi_index = static_cast<int>(link), .ifi_flags = IFF_UP, .ifi_change = IFF_UP};
  return socket_.ask(NetlinkRequest(RTM_NEWLINK, 0, header).with(IFLA_MTU, uint32_t{mtu}));
}

Result<> Routing::addAddress(uint32_t link, const Prefix& address) {
  return ensure(addressRequest(RTM_NEWADDR, link, address));
}

Result<> Routing::removeAddress(uint32_t link, const Prefix& address) {
  return ensure(addressRequest(RTM_DELADDR, link, address));
}

Result<> Routing::setRoutes(uint32_t link, const std::set<Route>& wanted) {
  KLV_TRY(changeRoutes(link, wanted));
  return changeRules(RTM_NEWRULE);
}

Result<> Routing::clear() {
  KLV_TRY(changeRules(RTM_DELRULE));
  return changeRoutes(0, {});
}

Result<std::set<Route>> Routing::currentRoutes() {
  std::set<Route> routes;
  KLV_TRY(socket_.ask(NetlinkRequest(RTM_GETROUTE, NLM_F_DUMP, rtmsg{}), [&](const nlmsghdr& message) {
    if (const auto route = routeOf(message)) routes.insert(*route);
  }));
  return routes;
}

Result<> Routing::changeRoutes(uint32_t link, const std::set<Route>& wanted) {
  const auto current = KLV_TRY(with_context(currentRoutes(), "list the routes"));
  for (const Route& route : wanted) {
    if (current.contains(route) || !kernelHas(route.destination.family())) continue;
    KLV_TRY(with_context(ensure(routeRequest(RTM_NEWROUTE, link, route)), "add a route"));
  }
  for (const Route& route : current) {
    if (wanted.contains(route)) continue;
    KLV_TRY(with_context(ensure(routeRequest(RTM_DELROUTE, link, route)), "remove a route"));
  }
  return {};
}

Result<> Routing::changeRules(uint16_t change) {
  for (const uint8_t family : {AF_INET, AF_INET6}) {
    if (!kernelHas(family)) continue;
    for (const NetlinkRequest& request : ruleRequests(change, family)) {
      KLV_TRY(with_context(ensure(request), "change a routing rule"));
    }
  }
  return {};
}

Result<> Routing::ensure(NetlinkRequest request) {
  const bool creates = request.message()->nlmsg_flags & NLM_F_CREATE;
  const auto done = socket_.ask(request);
  if (done) return done;
  const int error = done.error().code.value();
  const bool isSoAlready =
      creates ? error == EEXIST : error == ENOENT || error == ESRCH || error == EADDRNOTAVAIL;
  return isSoAlready ? Result<>() : done;
}

}  // namespace klv::platform
