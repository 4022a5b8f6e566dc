#include "apps/tunnel/bypass.h"

#include <algorithm>

#include "core/base/text.h"

namespace klv::tunnel {
namespace {

/// "host" or "host/prefix".
struct Rule {
  explicit Rule(std::string_view text) {
    text.remove_prefix(std::min(text.find_first_not_of('/'), text.size()));
    std::tie(host, prefixText) = split_once(text, '/').value_or(std::pair(text, std::string_view()));
  }

  bool isDomain() const { return !host.contains(':') && host.contains('.') && !Ipv4::parse(host); }

  /// Never 0: one rule must not undo the whole tunnel.
  uint8_t prefix(int64_t longest) const {
    return std::clamp<int64_t>(parse_number<int64_t>(prefixText).value_or(longest), 1, longest);
  }

  void addTo(BypassRoutes& routes) const {
    if (const auto address = Ipv4::parse(host)) routes.ipv4.push_back(Subnet4::of(*address, prefix(32)));
    if (const auto address = Ipv6::parse(host))
      routes.ipv6.push_back(platform::Subnet6::of(*address, prefix(128)));
  }

  std::string_view host, prefixText;
};

bool belongsInside(std::string_view address, const TunnelFields& tunnel) {
  const auto ipv4 = Ipv4::parse(address);
  if (ipv4 && tunnel.network && tunnel.network->contains(*ipv4)) return true;
  return std::ranges::any_of(tunnel.dns, [&](std::string_view server) {
    return ipv4 ? Ipv4::parse(server) == ipv4 : Ipv6::parse(server) == Ipv6::parse(address);
  });
}

}  // namespace

bool Bypass::setRules(std::vector<std::string> rules) {
  const auto oldDomains = domains();
  rules_ = std::move(rules);
  if (domains() == oldDomains) return false;
  learned_.clear();
  return true;
}

bool Bypass::learn(std::span<const std::string> addresses) {
  const size_t known = learned_.size();
  addresses = addresses.first(std::min(addresses.size(), maxLearnedAtOnce));
  learned_.insert(addresses.begin(), addresses.end());
  return learned_.size() > known;
}

std::vector<std::string> Bypass::domains() const {
  auto domains = rules_;
  std::erase_if(domains, [](std::string_view rule) { return !Rule(rule).isDomain(); });
  return domains;
}

BypassRoutes Bypass::routes(const TunnelFields& tunnel) const {
  BypassRoutes routes;
  for (const std::string& rule : rules_) Rule(rule).addTo(routes);
  for (const std::string& address : learned_) {
    if (!belongsInside(address, tunnel)) Rule(address).addTo(routes);
  }
  return routes;
}

}  // namespace klv::tunnel
