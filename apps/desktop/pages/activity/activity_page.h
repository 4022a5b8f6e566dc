#pragma once

#include <QSet>

#include "apps/desktop/pages/common/environment.h"

namespace klv::app {

/// The monitor samples while it is on screen. `expanded` holds the ids of the apps whose rows start open.
View activityPage(const Environment& env, QSet<QString> expanded = {});

}  // namespace klv::app
