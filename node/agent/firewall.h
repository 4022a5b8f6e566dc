#pragma once

#include "node/agent/config.h"
#include "node/agent/desired.h"
#include "node/agent/runner.h"

namespace klv::agent {

/// The agent's four chains, as input for `iptables-restore --noflush`.
///
/// Networks are kept from each other, members reach each other, a guest reaches only its listed addresses
/// within its network, and an exit lets traffic out through the uplink and only its answers back in.
std::string firewall_text(const Config& config, std::span<const Desired> networks);

/// Replaces those chains and makes sure that the built-in ones jump to them. No other rule is touched.
Result<> apply_firewall(Runner& runner, const Config& config, std::span<const Desired> networks);

}  // namespace klv::agent
