#pragma once

#include <string>
#include <vector>

#include "core/base/ip.h"

namespace klv::platform {

struct Subnet6 {
  /// Its host bits are zero.
  Ipv6 network;
  uint8_t prefix = 0;

  /// The subnet of that length, at most 128, around `address`.
  static Subnet6 of(Ipv6 address, uint8_t prefix) {
    for (int bit = prefix; bit < 128; ++bit) address.bytes[bit / 8] &= ~(0x80 >> bit % 8);
    return {address, prefix};
  }

  bool operator==(const Subnet6&) const = default;
  static auto fields(auto& self) { return std::tie(self.network, self.prefix); }
};

template <class Subnet>
struct IpSettings {
  /// The interface's one address. It has no network on its link.
  std::string address;
  std::vector<Subnet> includedRoutes;
  std::vector<Subnet> excludedRoutes;

  bool operator==(const IpSettings&) const = default;
  static auto fields(auto& self) { return std::tie(self.address, self.includedRoutes, self.excludedRoutes); }
};

/// All that the system is to know of a tunnel. It refuses an address that it cannot read.
struct NetworkSettings {
  /// For people to read. It gets no route: the provider's own sockets stay outside the tunnel anyway.
  std::string tunnelRemoteAddress;
  IpSettings<Subnet4> ipv4;
  IpSettings<Subnet6> ipv6;
  /// They answer for all names.
  std::vector<std::string> dnsServers;
  uint16_t mtu = 0;

  bool operator==(const NetworkSettings&) const = default;
  static auto fields(auto& self) {
    return std::tie(self.tunnelRemoteAddress, self.ipv4, self.ipv6, self.dnsServers, self.mtu);
  }
};

/// Link-local, multicast and broadcast: what has a meaning only on the link that it is sent on.
inline constexpr std::array linkScopedRanges4{Subnet4{{169, 254, 0, 0}, 16}, Subnet4{{224, 0, 0, 0}, 4},
                                              Subnet4{{255, 255, 255, 255}, 32}};
inline constexpr std::array linkScopedRanges6{Subnet6{{{{0xfe, 0x80}}}, 10}, Subnet6{{{{0xff}}}, 8}};

}  // namespace klv::platform
