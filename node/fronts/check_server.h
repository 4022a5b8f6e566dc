#pragma once

#include "core/transport/socket_address.h"
#include "node/common/runtime.h"
#include "node/fronts/check_response.h"

namespace klv::check {

/// Serves the leak-check page over plain HTTP, one request a connection. It ends only with a failure.
node::Task<Result<>> run(node::Runtime& runtime, transport::SocketAddress listen, Exit exit);

}  // namespace klv::check
