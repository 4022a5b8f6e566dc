#pragma once

#include "node/agent/node_core.h"

namespace klv::agent {

/// Two networks on one interface cannot have addresses in common.
constexpr std::string_view subnet_clash = "subnet clashes with another network on this server";

/// Begins to serve the network of an admin who holds the secret of a stored share, and uses the share up
/// once.
Answer adopt(NodeCore& node, std::string_view share_id, ByteView body, UnixTime now);

}  // namespace klv::agent
