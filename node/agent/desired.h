#pragma once

#include <set>

#include "core/netstate/state.h"
#include "node/agent/interface.h"

namespace klv::agent {

/// WireGuard peers, each with its one tunnel address.
using Peers = std::map<WgPublicKey, Ipv4>;

/// What one network wants of this machine.
struct Desired {
  /// The devices that may connect here. Other nodes are never peers.
  Peers peers;
  /// Each guest's address, with the addresses that it may reach within the network.
  std::map<Ipv4, std::set<Ipv4>> guests;
  Subnet4 subnet;
  /// Absent when the network does not list this node.
  std::optional<InterfaceAddress> address;
  bool exit = false;
};

Desired desired(const netstate::State& state, const PublicKey& node);

}  // namespace klv::agent
