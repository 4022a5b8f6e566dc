#include "core/base/ip.h"

#include <arpa/inet.h>

#include "core/base/text.h"

namespace klv {

std::optional<Ipv4> Ipv4::parse(std::string_view text) {
  const auto pieces = split(text, '.');
  if (pieces.size() != 4) return std::nullopt;
  Ipv4 address;
  for (std::string_view piece : pieces) {
    const auto byte = parse_number<uint8_t>(piece);
    if (!byte || piece.size() > 3) return std::nullopt;
    address.value = address.value << 8 | *byte;
  }
  return address;
}

std::string Ipv4::to_string() const {
  return fmt::format("{}.{}.{}.{}", value >> 24, value >> 16 & 0xff, value >> 8 & 0xff, value & 0xff);
}

std::optional<Ipv6> Ipv6::parse(std::string_view text) {
  Ipv6 address;
  if (text.contains('\0') || ::inet_pton(AF_INET6, std::string(text).c_str(), address.bytes.data()) != 1) {
    return std::nullopt;
  }
  return address;
}

std::string Ipv6::to_string() const {
  char text[INET6_ADDRSTRLEN];
  return ::inet_ntop(AF_INET6, bytes.data(), text, sizeof text);
}

std::optional<Subnet4> Subnet4::parse(std::string_view text) {
  const auto halves = split_once(text, '/');
  if (!halves) return std::nullopt;
  const auto address = Ipv4::parse(halves->first);
  const auto prefix = parse_number<uint8_t>(halves->second);
  if (!address || !prefix || *prefix > 32) return std::nullopt;
  return of(*address, *prefix);
}

std::string Subnet4::to_string() const { return fmt::format("{}/{}", network, prefix); }

}  // namespace klv
