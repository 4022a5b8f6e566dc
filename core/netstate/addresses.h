#pragma once

#include "core/netstate/state.h"

// Choosing addresses. The lowest block of a subnet is for what admins add directly; pools lie above it.

namespace klv::netstate {

inline constexpr Subnet4 address_space{Ipv4(10, 0, 0, 0), 8};

/// A random /16 for a new network. It is never 10.0 or 10.1, which home and office networks favour.
Subnet4 random_subnet();

/// Inside the range, and neither its first address nor its last.
constexpr bool is_host_of(Subnet4 range, Ipv4 address) {
  return range.network < address && address < range.last();
}

/// The next free address outside every pool, for a node or for the owner's first device.
std::optional<Ipv4> free_address(const State& state);

/// The next free address of a pool. One that somebody has had is given again only when there is no other.
std::optional<Ipv4> free_address_in(const State& state, Subnet4 pool);

/// A pool of that prefix length for `node`, which need not be in the network yet. Where there is room, it is
/// the one around the node's present pool.
std::optional<Subnet4> free_pool(const State& state, const PublicKey& node, uint8_t prefix);

/// The address in fd00::/8 that a key has in a network. The network's keys share a /48.
Ipv6 ipv6_of(const NetworkId& network, const PublicKey& key);

}  // namespace klv::netstate
