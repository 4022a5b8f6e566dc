#pragma once

#include "platform/desktop/desktop.h"
#include "tests/driver/driver.h"

namespace klv::app {
class TunnelController;
}

// Each family of operations has a file of its own. What they are given must outlive the driver's loop.

namespace klv::testing {

class ManualClock;

void addDesktopCommands(Driver& driver, const platform::Desktop& desktop, ManualClock& clock);
void addTunnelCommands(Driver& driver, app::TunnelController& tunnel);

}  // namespace klv::testing
