#pragma once

#include "apps/desktop/shell/application.h"
#include "tests/driver/driver.h"

namespace klv::testing {

/// What a person can see and do in the app's windows and its status menu. lab/windows.py is the other end.
void addWindowCommands(Driver& driver, app::Application& application);

}  // namespace klv::testing
