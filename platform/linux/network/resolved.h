#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/base/result.h"
#include "platform/linux/network/routing.h"

namespace klv::platform {

/// Makes systemd-resolved ask `servers` over `link` for all names, until the link goes. False when it is not
/// running.
Result<bool> routeQueriesOverLink(uint32_t link, const std::vector<Prefix>& servers);

/// The name servers that systemd-resolved knows, the machine's own and those of every link but `except`, in
/// numeric form with a zone where they need one. Nothing when it cannot be asked.
std::optional<std::vector<std::string>> resolvedServers(uint32_t except);

}  // namespace klv::platform
