#include "platform/linux/network/system_network.h"

#include <algorithm>

#include "platform/linux/network/interfaces.h"
#include "platform/linux/network/resolved.h"

namespace klv::platform {
namespace {

const std::vector<std::string> resolvedStub{"127.0.0.53"};

/// What the engine asks for its UDP sockets. The provider has no right to more than the limits allow, and
/// a fast link overruns the usual limit.
constexpr uint64_t providerSocketBuffer = 4 << 20;

Result<Prefix> hostPrefixOf(std::string_view text) {
  if (const auto address = Ipv4::parse(text)) return Prefix::of(Subnet4{*address, 32});
  if (const auto address = Ipv6::parse(text)) return Prefix::of(Subnet6{*address, 128});
  return fail("\"{}\" is not an IP address", text);
}

/// The resolver would read a leading zero as octal.
std::string canonical(const std::string& address) {
  const auto parsed = Ipv4::parse(address);
  return parsed ? parsed->to_string() : address;
}

template <class Subnet>
bool holds(const std::ranges::range auto& ranges, const Subnet& subnet) {
  return std::ranges::count(ranges, subnet) > 0;
}

}  // namespace

Result<SystemNetwork> SystemNetwork::open(const fs::path& stateFolder) {
  SystemNetwork network(KLV_TRY(Routing::open()), {"/etc/resolv.conf", stateFolder / "resolv.conf.saved"},
                        KernelSettings(stateFolder / "kernel-settings.saved"));
  network.firewall_ = {.locked = Firewall::isLockInForce()};
  KLV_TRY(network.firewall_.apply());
  return network;
}

Result<> SystemNetwork::lock(bool excludeLocalNetworks) {
  Firewall wanted{firewall_.tunnelInterface, true};
  if (excludeLocalNetworks) wanted.localNetworks.emplace();
  return setFirewall(wanted);
}

Result<> SystemNetwork::unlock() { return setFirewall({firewall_.tunnelInterface}); }

Result<> SystemNetwork::attach(std::string name, uint32_t index) {
  link_ = index;
  // Lets the check of the reverse path see our mark. It changes nothing for unmarked packets.
  std::ignore = kernel_.set("net/ipv4/conf/all/src_valid_mark", "1");
  for (const std::string_view limit : {"net/core/rmem_max", "net/core/wmem_max"})
    std::ignore = kernel_.raise(limit, providerSocketBuffer);
  KLV_TRY(setFirewall({std::move(name), firewall_.locked, firewall_.localNetworks}));
  // The firewall has loaded connection tracking by now. Only the byte counts of UDP flows depend on it.
  std::ignore = kernel_.set("net/netfilter/nf_conntrack_acct", "1");
  return {};
}

Result<> SystemNetwork::apply(const NetworkSettings& settings) {
  const auto address = Ipv4::parse(settings.ipv4.address);
  if (!address) return fail("\"{}\" is not an IPv4 address", settings.ipv4.address);
  const Prefix address6 = KLV_TRY(hostPrefixOf(settings.ipv6.address));
  std::vector<std::string> dnsServers;
  std::vector<Prefix> dnsAddresses;
  for (const std::string& server : settings.dnsServers) {
    if (server.empty()) continue;
    dnsAddresses.push_back(KLV_TRY(hostPrefixOf(server)));
    dnsServers.push_back(canonical(server));
  }
  if (dnsServers.empty()) return fail("no DNS server is named");

  // The old address goes after the new one has come: an interface without any loses its routes.
  KLV_TRY(with_context(routing_.bringUp(link_, settings.mtu), "bring the tunnel interface up"));
  KLV_TRY(with_context(routing_.addAddress(link_, Prefix::of(Subnet4{*address, 32})), "set the address"));
  if (const auto old = std::exchange(address_, address); old && old != address) {
    KLV_TRY(
        with_context(routing_.removeAddress(link_, Prefix::of(Subnet4{*old, 32})), "drop the old address"));
  }
  const bool carriesIpv6 = routing_.addAddress(link_, address6).has_value();
  settings_ = settings;

  KLV_TRY(setFirewall(firewall_));
  KLV_TRY(routing_.setRoutes(link_, routesFor(settings, carriesIpv6)));
  return setDns(dnsServers, dnsAddresses);
}

Result<> SystemNetwork::refresh() { return settings_ ? apply(*settings_) : setFirewall(firewall_); }

Result<> SystemNetwork::takeDown() {
  settings_.reset();
  const std::array steps{routing_.clear(), resolvConf_.restore(),
                         setFirewall({std::nullopt, firewall_.locked, firewall_.localNetworks}),
                         kernel_.restore()};
  const auto* failed = std::ranges::find(steps, false, &Result<>::has_value);
  return failed == steps.end() ? Result<>() : *failed;
}

std::vector<std::string> SystemNetwork::uplinkNameServers() const {
  auto servers = resolvConf_.systemServers();
  if (servers == resolvedStub) {
    // Its file lists the tunnel link's servers too, once the tunnel has set them.
    servers = resolvedServers(link_).value_or(nameServersIn("/run/systemd/resolve/resolv.conf"));
  }
  // Beside the tunnel they would hear in the clear what the tunnel is there to hide, whoever named them.
  if (settings_) {
    std::erase_if(servers, [&](const std::string& server) {
      return std::ranges::count(settings_->dnsServers, canonical(server)) > 0;
    });
  }
  return servers;
}

Result<> SystemNetwork::setFirewall(Firewall wanted) {
  if (wanted.localNetworks) wanted.localNetworks = localNetworks(interfaceAddresses(), address_);
  if (wanted == firewall_ && wanted.stands()) return {};
  KLV_TRY(wanted.apply());
  firewall_ = std::move(wanted);
  return {};
}

std::set<Route> SystemNetwork::routesFor(const NetworkSettings& settings, bool carriesIpv6) const {
  std::set<Route> routes;
  const auto add = [&](Route::Way way, const auto& subnet) { routes.emplace(way, Prefix::of(subnet)); };
  const auto& local = firewall_.localNetworks;

  for (const Subnet4 subnet : settings.ipv4.includedRoutes) add(Route::Way::tunnel, subnet);
  for (const Subnet4 subnet : settings.ipv4.excludedRoutes) {
    const bool passesLock = local && (holds(*local, subnet) || holds(linkScopedRanges4, subnet));
    if (!isLocked() || passesLock) add(Route::Way::beside, subnet);
  }
  // IPv6 may be off for the tunnel's interface and still on for the uplink.
  for (const Subnet6& subnet : settings.ipv6.includedRoutes) {
    add(carriesIpv6 ? Route::Way::tunnel : Route::Way::nowhere, subnet);
  }
  for (const Subnet6& subnet : settings.ipv6.excludedRoutes) {
    if (!isLocked() || holds(linkScopedRanges6, subnet)) add(Route::Way::beside, subnet);
  }
  return routes;
}

Result<> SystemNetwork::setDns(const std::vector<std::string>& servers,
                               const std::vector<Prefix>& addresses) {
  const bool resolvedKnows = KLV_TRY(routeQueriesOverLink(link_, addresses));
  if (resolvedKnows && resolvConf_.systemServers() == resolvedStub) return resolvConf_.restore();
  return resolvConf_.takeOver(servers);
}

}  // namespace klv::platform
