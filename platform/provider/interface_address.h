#pragma once

#include <span>
#include <vector>

#include "core/base/ip.h"

namespace klv::platform {

/// An IPv4 address of an interface that is up, and is neither loopback nor a tunnel.
struct InterfaceAddress {
  Ipv4 address;
  uint8_t prefix = 0;
};

/// The private networks of /16 to /31 among `addresses`, each once and in order, less any that holds
/// `tunnelAddress`. The bounds keep a hostile network from claiming much of the world as its own.
std::vector<Subnet4> localNetworks(std::span<const InterfaceAddress> addresses,
                                   std::optional<Ipv4> tunnelAddress);

}  // namespace klv::platform
