#pragma once

#include "platform/desktop/desktop.h"

namespace klv::platform {

/// The session that the app runs in. The application object must exist, and outlive the result.
Desktop linuxDesktop();

}  // namespace klv::platform
