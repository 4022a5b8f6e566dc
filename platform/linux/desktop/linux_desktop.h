#pragma once

#include "platform/desktop/desktop.h"

namespace klv::platform {

/// The session that the app runs in. The application object must exist, and outlive the result. The process
/// may then hold as many descriptors as its hard limit allows.
Desktop linuxDesktop();

/// That desktop's preferences alone. Reading them needs no session and writes nothing.
std::unique_ptr<Preferences> linuxPreferences();

}  // namespace klv::platform
