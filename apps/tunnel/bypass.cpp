/*
 * Turns the user's rules and the learned addresses into routes that leave the tunnel. Each text is
 * parsed as a `Rule` whenever it is needed, and only the texts are stored. `routes` first collects
 * all that the rules and addresses ask for, then `keepInside` takes back the private network and
 * the DNS servers, separately for IPv4 and IPv6.
 */
#include "apps/tunnel/bypass.h"

#include <algorithm>

#include "core/base/text.h"

namespace klv::tunnel {
namespace {

/// "host" or "host/prefix".
struct Rule {
  explicit Rule(std::string_view text) {
    // For "/" or an empty text nothing but slashes is found, and the minimum keeps the cut within
    // the text, leaving an empty host.
    text.remove_prefix(std::min(text.find_first_not_of('/'), text.size()));
    std::tie(host, prefixText) = split_once(text, '/').value_or(std::pair(text, std::string_view()));
  }

  bool isDomain() const { return !host.contains(':') && host.contains('.') && !Ipv4::parse(host); }

  /// Never 0: one rule must not undo the whole tunnel.
  uint8_t prefix(int64_t longest) const {
    // A missing or unreadable prefix means the single address. For IPv4, "/0" becomes 1 and "/40"
    // becomes 32.
    return std::clamp<int64_t>(parse_number<int64_t>(prefixText).value_or(longest), 1, longest);
  }

  // A domain parses as neither kind of address and so adds nothing here.
  void addTo(BypassRoutes& routes) const {
    if (const auto address = Ipv4::parse(host)) routes.ipv4.push_back(Subnet4::of(*address, prefix(32)));
    if (const auto address = Ipv6::parse(host))
      routes.ipv6.push_back(platform::Subnet6::of(*address, prefix(128)));
  }

  std::string_view host, prefixText;
};

bool contains(Subnet4 outer, Subnet4 inner) { return outer.contains(inner); }

bool contains(const platform::Subnet6& outer, const platform::Subnet6& inner) {
  // The inner network, cut to the outer prefix, must give the outer one. Equal subnets contain
  // each other.
  return inner.prefix >= outer.prefix && platform::Subnet6::of(inner.network, outer.prefix) == outer;
}

/// Drops the routes that would take out nothing but what is kept, and carves what is kept out of the rest.
template <class Subnet>
void keepInside(std::vector<Subnet>& routes, std::vector<Subnet>& inside, std::span<const Subnet> kept) {
  // This goes first, so that a route lying wholly within a kept subnet does not get that subnet
  // carved out for its sake.
  std::erase_if(routes, [&](const Subnet& route) {
    return std::ranges::any_of(kept, [&](const Subnet& each) { return contains(each, route); });
  });
  for (const Subnet& each : kept) {
    const bool isTakenOut =
        std::ranges::any_of(routes, [&](const Subnet& route) { return contains(route, each); });
    // Two DNS entries may name the same server, which must be listed once.
    if (isTakenOut && std::ranges::find(inside, each) == inside.end()) inside.push_back(each);
  }
}

}  // namespace

bool Bypass::setRules(std::vector<std::string> rules) {
  const auto oldDomains = domains();
  rules_ = std::move(rules);
  // Only domains count, and their order does too; a changed address rule keeps what was learned.
  if (domains() == oldDomains) return false;
  learned_.clear();
  return true;
}

bool Bypass::learn(std::span<const std::string> addresses) {
  const size_t known = learned_.size();
  // The limit holds for one call, not for the whole set, and the addresses beyond it are ignored.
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
  for (const std::string& address : learned_) Rule(address).addTo(routes);

  std::vector<Subnet4> kept4;
  std::vector<platform::Subnet6> kept6;
  if (tunnel.network) kept4.push_back(*tunnel.network);
  for (const std::string& server : tunnel.dns) {
    if (const auto address = Ipv4::parse(server)) kept4.push_back(Subnet4::of(*address, 32));
    if (const auto address = Ipv6::parse(server)) kept6.push_back(platform::Subnet6::of(*address, 128));
  }
  keepInside<Subnet4>(routes.ipv4, routes.insideIpv4, kept4);
  keepInside<platform::Subnet6>(routes.ipv6, routes.insideIpv6, kept6);
  return routes;
}

}  // namespace klv::tunnel
