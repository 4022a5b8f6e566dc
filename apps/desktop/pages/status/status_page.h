#pragma once

#include "apps/desktop/model/network/network_hub.h"
#include "apps/desktop/pages/common/environment.h"

namespace klv::app {

struct StatusActions {
  Action openLocation;
  /// Shows that network, or the pages that add one while the store has none.
  std::function<void(const NetworkStore&)> openNetwork = [](const NetworkStore&) {};
};

/// The state of the VPN, or the steps that are left until there is one.
View statusPage(const Environment& env, const StatusActions& actions);

/// The steps, for the hub's selected network.
View setupSection(const Environment& env, const StatusActions& actions);

/// The state in one line, and the switch.
View vpnToolbar(TunnelController& tunnel);

}  // namespace klv::app
