#pragma once

#include "core/base/ip.h"
#include "platform/linux/tun/tun_device.h"

// Sockets that only root may make, for an app to hold. Each is tied to the tunnel's device, which its holder
// has not the right to undo, so it gives no power on any other network.

namespace klv::platform {

Result<UniqueFd> openEchoSocket(const TunDevice& device, Ipv4 peer);
Result<UniqueFd> openListener(const TunDevice& device, uint16_t port);

}  // namespace klv::platform
