#pragma once

#include <future>

#include "core/transport/host_port.h"

namespace klv::engine {

using Lookup = std::future<Result<std::vector<transport::SocketAddress>>>;

/// Ready at once for an IP address. The system's resolver cannot be interrupted, so a name is looked up on a
/// thread that nobody has to wait for.
Lookup look_up(const transport::HostPort& endpoint);

}  // namespace klv::engine
