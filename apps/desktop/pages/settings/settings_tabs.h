/*
 * Declares the builders of the settings tabs, which take what they show and change from the
 * environment they are given.
 */
#pragma once

#include "apps/desktop/pages/common/environment.h"

namespace klv::app {

// The settings window takes its width from here. The tabs set only their heights.
inline constexpr int settingsWidth = 520;

View generalSettings(const Environment& env);
View connectionSettings(const Environment& env);
View directAppsSettings(const Environment& env);
View advancedSettings(const Environment& env);

/// The line under "System permission".
QString extensionText(const ExtensionState& state);

}  // namespace klv::app
