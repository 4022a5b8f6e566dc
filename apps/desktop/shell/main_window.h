#pragma once

#include "apps/desktop/pages/common/environment.h"
#include "apps/desktop/shell/window_router.h"

namespace klv::app {

/// The sidebar, and beside it the page that the router names.
View mainWindow(Environment env, WindowRouter& router);

}  // namespace klv::app
