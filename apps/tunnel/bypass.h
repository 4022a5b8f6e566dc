#pragma once

#include <set>
#include <span>

#include "apps/tunnel/tunnel_fields.h"
#include "platform/provider/network_settings.h"

namespace klv::tunnel {

struct BypassRoutes {
  std::vector<Subnet4> ipv4;
  std::vector<platform::Subnet6> ipv6;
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

  /// Whoever answers for a domain chooses its addresses, so a learned one never takes the tunnel's DNS
  /// servers or the private network outside.
  BypassRoutes routes(const TunnelFields& tunnel) const;

 private:
  std::vector<std::string> rules_;
  std::set<std::string> learned_;
};

}  // namespace klv::tunnel
