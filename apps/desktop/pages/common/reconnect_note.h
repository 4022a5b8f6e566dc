#pragma once

#include "apps/desktop/pages/common/environment.h"

namespace klv::app {

/// For while the controller's `killSwitchModeOutdated` holds.
View reconnectNote(TunnelController& tunnel);

}  // namespace klv::app
