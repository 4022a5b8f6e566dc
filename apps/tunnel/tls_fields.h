#pragma once

#include <optional>

#include "apps/tunnel/node_pin.h"

namespace klv::tunnel {

/// What the TLS link needs of a tunnel configuration.
struct TLSFields {
  /// An IPv6 address keeps its brackets.
  std::string host;
  uint16_t port = 0;
  std::string serverName;
  NodePin pin;

  static std::optional<TLSFields> fromConfig(std::string_view config);
};

}  // namespace klv::tunnel
