#pragma once

#include <cstdint>

#include <sys/types.h>

namespace klv::platform {

// The provider runs under two user ids of its own, from a range that distributions and systemd give to
// nobody.

/// Its sockets pass the tunnel and the lock. No other program's do, not even to the same server.
inline constexpr uid_t outsideTunnelUid = 65531;
/// Its sockets are routed like any other program's.
inline constexpr uid_t insideTunnelUid = 65532;

/// On what comes back to the provider's sockets, for the check of the reverse path, which knows no owner.
inline constexpr uint32_t outsideTunnelMark = 0x6b6c76;

}  // namespace klv::platform
