#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/transport/socket_address.h"

namespace klv::transport {

/// An endpoint as people write it.
struct HostPort {
  /// A name or an IP address, without brackets.
  std::string host;
  uint16_t port = 0;

  /// "host:port", with an IPv6 address in brackets.
  static std::optional<HostPort> parse(std::string_view text);
  std::string to_string() const;

  /// At least one address, in the system's order of preference. For a name, it blocks on the resolver.
  Result<std::vector<SocketAddress>> resolve() const;

  bool operator==(const HostPort&) const = default;
};

}  // namespace klv::transport
