/*
 * Declares the main window's navigation column, which steers the router.
 */
#pragma once

#include "apps/desktop/pages/common/environment.h"
#include "apps/desktop/shell/window_router.h"

namespace klv::app {

View sidebar(const Environment& env, WindowRouter& router);

}  // namespace klv::app
