#include "core/api/dns_servers.h"

#include <fmt/format.h>

#include "core/base/ip.h"

namespace klv::api {

std::optional<std::string> why_no_dns_server(const std::string& server) {
  if (Ipv6::parse(server))
    return fmt::format("{} is an IPv6 address, and the tunnel carries only IPv4 DNS servers", server);
  const auto address = Ipv4::parse(server);
  if (!address) return fmt::format("{} is not an IP address", server);
  const uint8_t first = address->value >> 24, second = address->value >> 16;
  if (first == 127) return fmt::format("{} is a loopback address, so each device would ask itself", server);
  if (first == 0) return fmt::format("{} is the address of no server", server);
  if (first == 169 && second == 254)
    return fmt::format("{} is a link-local address, which the tunnel cannot reach", server);
  if (address->value == 0xffffffff)
    return fmt::format("{} is the broadcast address, not a DNS server", server);
  if (first >= 224 && first < 240) return fmt::format("{} is a multicast address, not a DNS server", server);
  return std::nullopt;
}

}  // namespace klv::api
