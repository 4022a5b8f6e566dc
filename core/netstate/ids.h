#pragma once

#include "core/base/fixed_bytes.h"

namespace klv::netstate {

/// A digest of what the network's first change says, so there can be no second beginning.
struct NetworkId : FixedBytes<NetworkId> {};

/// The hash of the change that brought the person's first device.
struct UserId : FixedBytes<UserId> {};

/// The hash of the change that made the invite.
struct InviteId : FixedBytes<InviteId> {};

}  // namespace klv::netstate
