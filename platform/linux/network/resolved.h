#pragma once

#include <vector>

#include "core/base/result.h"
#include "platform/linux/network/routing.h"

namespace klv::platform {

/// Makes systemd-resolved ask `servers` over `link` for all names, until the link goes. False when it is not
/// running.
Result<bool> routeQueriesOverLink(uint32_t link, const std::vector<Prefix>& servers);

}  // namespace klv::platform
