#include "platform/provider/interface_address.h"

#include <algorithm>

namespace klv::platform {
namespace {

bool isPrivate(Ipv4 address) {
  constexpr std::array ranges{Subnet4{{10, 0, 0, 0}, 8}, Subnet4{{172, 16, 0, 0}, 12},
                              Subnet4{{192, 168, 0, 0}, 16}};
  return std::ranges::any_of(ranges, [&](Subnet4 range) { return range.contains(address); });
}

}  // namespace

std::vector<Subnet4> localNetworks(std::span<const InterfaceAddress> addresses,
                                   std::optional<Ipv4> tunnelAddress) {
  std::vector<Subnet4> networks;
  for (const auto [address, prefix] : addresses) {
    if (!isPrivate(address) || prefix < 16 || prefix > 31) continue;
    const auto network = Subnet4::of(address, prefix);
    if (tunnelAddress && network.contains(*tunnelAddress)) continue;
    if (std::ranges::count(networks, network) == 0) networks.push_back(network);
  }
  return networks;
}

}  // namespace klv::platform
