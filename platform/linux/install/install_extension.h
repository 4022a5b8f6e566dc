#pragma once

#include "core/base/files.h"

namespace klv::platform {

/// Run as root, by way of pkexec. Copies this executable to where only root can write, admits the user who
/// asked, and runs the copy as the host in place of any other: as a systemd service, or else directly. A
/// lock that is in force stays so. The host answers by the time this returns.
Result<> installExtension();

/// Undoes that for all users: stops the tunnel, gives the machine its own network back, and removes the
/// copy, its service and the profile in `stateFolder`, which holds a private key.
Result<> uninstallExtension(const fs::path& stateFolder);

}  // namespace klv::platform
