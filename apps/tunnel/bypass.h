#pragma once

#include <set>
#include <span>

#include "apps/tunnel/tunnel_fields.h"
#include "platform/provider/network_settings.h"

namespace klv::tunnel {

struct BypassRoutes {
  std::vector<Subnet4> ipv4;
  std::vector<platform::Subnet6> ipv6;
  /// What lies within those and stays in the tunnel all the same, as routes that are more specific.
  std::vector<Subnet4> insideIpv4;
  std::vector<platform::Subnet6> insideIpv6;
};

/// The destinations that the user keeps outside the tunnel: addresses, networks and domains, and the
/// addresses that those domains turned out to have.
class Bypass {
 public:
  static constexpr size_t maxLearnedAtOnce = 256;

  /// True when the domains have changed, in which case what was learned for the old ones is forgotten.
  bool setRules(std::vector<std::string> rules);
  /// True when any address was new.
  bool learn(std::span<const std::string> addresses);

  /// The rules that are domains, whole and in order.
  std::vector<std::string> domains() const;

  /// Neither a rule nor a learned address takes the tunnel's DNS servers or the private network outside:
  /// every name would then be asked in the clear, and the other members would be out of reach. Whoever
  /// answers for a domain chooses its addresses.
  BypassRoutes routes(const TunnelFields& tunnel) const;

 private:
  std::vector<std::string> rules_;
  std::set<std::string> learned_;
};

}  // namespace klv::tunnel
