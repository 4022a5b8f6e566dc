#pragma once

#include "node/agent/config.h"
#include "node/agent/managed_peers.h"

namespace klv::agent {

/// Makes the interface's peers and addresses, and the firewall, follow the networks. It adds what is missing
/// and removes only what it added. Where two networks have the same WireGuard key, the earlier one wins.
///
/// A peer command that fails is logged and left for the next call. `managed` is kept true whatever fails.
Result<> enforce(Runner& runner, const Config& config, std::span<const Desired> networks,
                 ManagedPeers& managed);

}  // namespace klv::agent
