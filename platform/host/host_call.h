#pragma once

#include "platform/host/channel.h"
#include "platform/host/protocol.h"

namespace klv::platform {

struct HostReply {
  Reply reply;
  UniqueFd descriptor;
};

/// Makes one request on a connection of its own, and blocks until it is answered or a few seconds have
/// passed.
Result<HostReply> callHost(Request::Body request);

}  // namespace klv::platform
