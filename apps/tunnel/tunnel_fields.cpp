#include "apps/tunnel/tunnel_fields.h"

#include "apps/tunnel/config_lines.h"
#include "core/base/text.h"

namespace klv::tunnel {
namespace {

/// What a network spans, for an address that is written without it.
constexpr uint8_t usualNetworkPrefix = 16;

std::vector<std::string_view> pieces(std::string_view value, char separator) {
  auto all = split(value, separator);
  std::erase(all, "");
  return all;
}

std::optional<Subnet4> networkOf(const std::vector<std::string_view>& addressAndPrefix) {
  const auto address = Ipv4::parse(addressAndPrefix.front());
  if (!address) return std::nullopt;
  const uint8_t prefix = parse_number<uint8_t>(addressAndPrefix.back()).value_or(32);
  return Subnet4::of(*address, prefix < 32 ? prefix : usualNetworkPrefix);
}

}  // namespace

std::optional<TunnelFields> TunnelFields::fromConfig(std::string_view config) {
  const auto lines = configLines(config);
  std::vector<std::string_view> address, endpoint, dns;
  for (const auto& [key, value] : lines) {
    if (key == "address") address = pieces(value, '/');
    if (key == "endpoint") endpoint = pieces(value, ':');
    if (key == "dns") dns = pieces(value, ',');
  }
  if (address.empty() || endpoint.empty()) return std::nullopt;

  TunnelFields fields{std::string(address.front()), std::string(endpoint.front()), {}, networkOf(address)};
  // The tunnel carries IPv4 alone, so the engine leaves an IPv6 server out, and so does the system.
  for (const std::string_view server : dns) {
    if (!Ipv6::parse(trim(server))) fields.dns.emplace_back(trim(server));
  }
  if (fields.dns.empty()) fields.dns = {"1.1.1.1"};
  return fields;
}

}  // namespace klv::tunnel
