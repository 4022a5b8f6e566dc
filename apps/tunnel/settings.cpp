#include "apps/tunnel/settings.h"

#include <algorithm>

namespace klv::tunnel {

platform::NetworkSettings settings(const TunnelFields& fields, std::string remote,
                                   std::span<const LocalNet> local, const BypassRoutes& bypass) {
  platform::NetworkSettings made{.tunnelRemoteAddress = std::move(remote),
                                 .ipv4{.address = fields.address, .includedRoutes{Subnet4()}},
                                 .ipv6{.address = "fd6b:6c76::2", .includedRoutes{platform::Subnet6()}},
                                 .dnsServers = fields.dns,
                                 .mtu = 1380};
  const auto exclude = [](auto& family, const auto& routes) {
    family.excludedRoutes.insert(family.excludedRoutes.end(), routes.begin(), routes.end());
  };
  const auto include = [](auto& family, const auto& routes) {
    family.includedRoutes.insert(family.includedRoutes.end(), routes.begin(), routes.end());
  };
  for (const LocalNet& net : local) made.ipv4.excludedRoutes.push_back(net.subnet);
  exclude(made.ipv4, platform::linkScopedRanges4);
  exclude(made.ipv4, bypass.ipv4);
  exclude(made.ipv6, platform::linkScopedRanges6);
  exclude(made.ipv6, bypass.ipv6);
  include(made.ipv4, bypass.insideIpv4);
  // A DNS server on a local network is still asked through the tunnel: beside it, every name would go out in
  // the clear, and under the lock none would be answered.
  for (const std::string& server : fields.dns) {
    const auto address = Ipv4::parse(server);
    if (address &&
        std::ranges::any_of(local, [&](const LocalNet& net) { return net.subnet.contains(*address); }))
      made.ipv4.includedRoutes.push_back(Subnet4::of(*address, 32));
  }
  include(made.ipv6, bypass.insideIpv6);
  return made;
}

}  // namespace klv::tunnel
