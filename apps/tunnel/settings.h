#pragma once

#include "apps/tunnel/bypass.h"
#include "apps/tunnel/local_net.h"

namespace klv::tunnel {

/// The complete network settings; nothing ever patches them. IPv6 is drawn into the tunnel too, where the
/// engine drops it, so that none passes beside.
platform::NetworkSettings settings(const TunnelFields& fields, std::string remote,
                                   std::span<const LocalNet> local, const BypassRoutes& bypass);

}  // namespace klv::tunnel
