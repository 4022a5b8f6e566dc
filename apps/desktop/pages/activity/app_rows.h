#pragma once

#include "apps/desktop/model/activity/activity_app.h"
#include "apps/desktop/pages/common/environment.h"

// What the activity page shows of one app.

namespace klv::app {

/// A trickle shows as nothing.
QString speed(double bytesPerSecond);

View appActivityRow(const Environment& env, Live<ActivityApp> app, Condition expanded, Action toggle);

/// For an app that `canChooseRoute`.
View appRouteChoice(TunnelController& tunnel, Live<ActivityApp> app);

View connectionList(Live<ActivityApp> app);

}  // namespace klv::app
