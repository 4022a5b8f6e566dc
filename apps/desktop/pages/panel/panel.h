#pragma once

#include "apps/desktop/pages/common/environment.h"
#include "apps/desktop/pages/common/net_route.h"

namespace klv::app {

inline constexpr int panelWidth = 320;

enum class PanelPage { home, settings, location, network, bypass };

/// The app in one narrow column, a page at a time, for the hub's selected network. `netStart` is opened on
/// top of the network's first page.
View panel(const Environment& env, PanelPage first = PanelPage::home, std::vector<NetRoute> netStart = {});

}  // namespace klv::app
