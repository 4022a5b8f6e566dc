#pragma once

#include <span>
#include <vector>

#include <sys/types.h>

#include "core/base/result.h"
#include "platform/host/new_flow.h"

namespace klv::platform {

/// The flows among `flows` that a socket of `uid` could have sent, as the sockets stand now. What other users
/// send is theirs: a listing of sockets shows nobody the peers of their unconnected ones.
Result<std::vector<NewFlow>> flowsOf(uid_t uid, std::span<const NewFlow> flows);

}  // namespace klv::platform
