#pragma once

#include "apps/desktop/pages/common/environment.h"

namespace klv::app {

/// With `back`, as in the panel, it has a header of its own.
View locationCheckPage(const Environment& env, Action back = {});

/// Leads to that page, and says how many problems it lists. For while there is an audit.
View locationCheckRow(const Environment& env, Action open);

/// Leads there too, but only shows while some setting that reveals the location has not been dismissed.
View locationNudge(const Environment& env, Action open);

}  // namespace klv::app
