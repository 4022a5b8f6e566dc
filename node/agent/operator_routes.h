#pragma once

#include "node/agent/node_core.h"

// How the people who run this server share it with other networks, and take that back.

namespace klv::agent {

bool is_operator_route(std::string_view route);

/// `via` is the served network under whose prefix the request came.
Answer handle_operator(NodeCore& node, NetworkId via, std::string_view route, ByteView body, UnixTime now);

}  // namespace klv::agent
