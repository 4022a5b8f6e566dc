/*
 * Declares the settings tabs and the window that switches between them.
 */
#pragma once

#include "apps/desktop/pages/common/environment.h"

namespace klv::app {

enum class SettingsTab { general, connection, apps, advanced };

View settingsWindow(const Environment& env, State<SettingsTab> shown);

}  // namespace klv::app
