#pragma once

#include "core/base/ip.h"
#include "platform/linux/tun/tun_device.h"

// Sockets that only root may make, on the tunnel's address and device.

namespace klv::platform {

/// A raw one, which only an `EchoRelay` may hold.
Result<UniqueFd> openEchoSocket(const TunDevice& device, Ipv4 peer);
/// For an app to hold. It has not the right to untie it from the device, so it gains nothing elsewhere.
Result<UniqueFd> openListener(const TunDevice& device, uint16_t port);

}  // namespace klv::platform
