#pragma once

#include "platform/desktop/desktop.h"
#include "tests/driver/driver.h"

namespace klv::app {
class NetworkHub;
class TunnelController;
}  // namespace klv::app

// Each family of operations has a file of its own. What they are given must outlive the driver's loop.

namespace klv::testing {

class ManualClock;

void addDesktopCommands(Driver& driver, const platform::Desktop& desktop, ManualClock& clock);
void addNetworkCommands(Driver& driver, app::NetworkHub& hub);
void addTunnelCommands(Driver& driver, app::TunnelController& tunnel);

}  // namespace klv::testing
