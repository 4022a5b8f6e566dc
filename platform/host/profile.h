#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace klv::platform {

/// All that a provider is started with. The host keeps it and does not look inside.
struct StartParameters {
  /// Holds the device's private key.
  std::string config;
  uint32_t transport = 0;
  std::vector<std::string> bypass;
  std::string names;

  bool operator==(const StartParameters&) const = default;
  static auto fields(auto& self) { return std::tie(self.config, self.transport, self.bypass, self.names); }
};

/// The one VPN profile. Saving it disturbs no running tunnel: it counts from the next start.
struct Profile {
  StartParameters providerConfiguration;
  /// The lock: nothing leaves beside the tunnel from a start until a requested stop, even with the provider
  /// dead.
  bool includeAllNetworks = false;
  /// The lock lets the local networks through, but for DNS.
  bool excludeLocalNetworks = false;
  /// The host connects when it comes up, and again after every end of the tunnel but a requested stop.
  bool isOnDemandEnabled = false;

  bool operator==(const Profile&) const = default;
  static auto fields(auto& self) {
    return std::tie(self.providerConfiguration, self.includeAllNetworks, self.excludeLocalNetworks,
                    self.isOnDemandEnabled);
  }
};

}  // namespace klv::platform
