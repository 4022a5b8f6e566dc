#pragma once

#include "node/agent/shared.h"

namespace klv::agent {

/// Makes the machine follow the networks as they are now: the interface, the firewall, forwarding and the
/// fronts' parameters. Passes must not overlap.
Result<> enforce_pass(Shared& shared);

}  // namespace klv::agent
