#pragma once

#include "platform/provider/provider.h"

namespace klv::tunnel {

/// A private network that the machine is attached to, which stays reachable beside the tunnel.
struct LocalNet {
  Subnet4 subnet;

  /// Never the one that holds the tunnel's own address.
  static std::vector<LocalNet> current(platform::ProviderSystem& system, std::string_view tunnelAddress);

  std::string description() const { return fmt::format("{}/{}", subnet.network, subnet.mask()); }
  bool operator==(const LocalNet&) const = default;
};

}  // namespace klv::tunnel
