#pragma once

#include "core/base/result.h"

namespace klv::platform {

/// Run as root, by way of pkexec. Copies this executable to where only root can write, admits the user who
/// asked, and runs the copy as the host in place of any other: as a systemd service, or else directly. The
/// host answers by the time this returns.
Result<> installExtension();

}  // namespace klv::platform
