#pragma once

#include "apps/desktop/pages/common/environment.h"
#include "apps/desktop/shell/window_router.h"

namespace klv::app {

/// The pages of the router's present network section, under the store's progress and failure.
View networkStack(const Environment& env, WindowRouter& router);

/// Of the page on top.
QString stackTitle(const WindowRouter& router, const NetworkStore& net);

}  // namespace klv::app
