#pragma once

#include <vector>

#include "core/base/result.h"
#include "platform/host/udp_flow.h"

namespace klv::platform {

/// Has the kernel count the bytes of the flows that begin from now on.
Result<> countFlowBytes();

/// The tracked UDP flows, up to as many as fit in one message to an app.
Result<std::vector<UdpFlow>> listUdpFlows();

}  // namespace klv::platform
