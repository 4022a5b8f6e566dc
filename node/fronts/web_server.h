#pragma once

#include "node/fronts/limits.h"
#include "node/fronts/tls_stream.h"

namespace klv::fallback {

/// Serves a connection that is no tunnel, and of which `received` has been read. A whole request for the
/// agent is passed through as it came, with a line that names its client; anything else gets an error page,
/// as does that one while the agent is down. The head must have ended by `head_deadline`, or the answer goes
/// by what came of it.
node::Task<Result<>> serve(tls_front::TlsStream& client, Bytes received,
                           const transport::SocketAddress& agent, const node::Limits& limits,
                           node::Instant head_deadline);

}  // namespace klv::fallback
