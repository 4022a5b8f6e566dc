#pragma once

#include "core/proto/share.h"
#include "node/agent/node_core.h"

namespace klv::agent {

/// Two networks on one interface cannot have addresses in common.
constexpr std::string_view subnet_clash = "subnet clashes with another network on this server";

/// The refusal of an adoption whose share or secret does not hold, before its log costs anything.
std::optional<Answer> screen_adoption(const NodeCore& node, std::string_view share_id,
                                      const proto::AdoptRequest& request, UnixTime now);

/// The refusal of a log that this node cannot serve beside the networks that it serves.
std::optional<Answer> refuse_log(const NodeCore& node, const netstate::Log& log);

/// Serves the network of a checked adoption, and uses the share up once. Returns the answer to the admin,
/// who has the log as far as `uploaded_heads`.
Answer take_up(NodeCore& node, std::string_view share_id, Core core, std::span<const Hash> uploaded_heads,
               UnixTime now);

/// All of the above: begins to serve the network of an admin who holds the secret of a stored share.
Answer adopt(NodeCore& node, std::string_view share_id, ByteView body, UnixTime now);

}  // namespace klv::agent
