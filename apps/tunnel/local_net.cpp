/*
 * Asks the platform layer for the local networks around the tunnel's address and wraps each in a
 * `LocalNet`.
 */
#include "apps/tunnel/local_net.h"

namespace klv::tunnel {

std::vector<LocalNet> LocalNet::current(platform::ProviderSystem& system, std::string_view tunnelAddress) {
  const auto subnets = platform::localNetworks(system.interfaceAddresses(), Ipv4::parse(tunnelAddress));
  return {subnets.begin(), subnets.end()};
}

}  // namespace klv::tunnel
