#pragma once

#include <vector>

#include "core/base/result.h"
#include "platform/host/udp_flow.h"

namespace klv::platform {

/// The tracked UDP flows, up to as many as fit in one message to an app.
Result<std::vector<UdpFlow>> listUdpFlows();

}  // namespace klv::platform
