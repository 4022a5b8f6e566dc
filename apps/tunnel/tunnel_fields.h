#pragma once

#include <vector>

#include "core/base/ip.h"

namespace klv::tunnel {

/// What the network settings need of a tunnel configuration.
struct TunnelFields {
  std::string address;
  std::string endpointHost;
  /// Never empty.
  std::vector<std::string> dns;
  /// The private network's own addresses.
  std::optional<Subnet4> network;

  static std::optional<TunnelFields> fromConfig(std::string_view config);
};

}  // namespace klv::tunnel
