#pragma once

#include "apps/desktop/model/activity/activity_monitor.h"
#include "apps/desktop/model/names/name_forwarder.h"
#include "apps/desktop/pages/common/net_context.h"

namespace klv::app::Snapshot {

/// Preview models that touch nothing outside the process, and what a page needs to be built on them.
struct Stage {
  /// A store with a network is the hub's only one, and one without is the network being added.
  explicit Stage(TunnelController::Preview state, NetworkStore::Preview store = {});
  /// Shows the hub's selected store.
  Stage(TunnelController::Preview state, NetworkHub::Preview networks);

  platform::Desktop desktop = platform::detachedDesktop();
  TunnelController tunnel;
  NetworkHub hub;
  NameForwarder forwarder;
  ActivityMonitor activity;
  /// Its actions do nothing.
  NetContext context;
};

}  // namespace klv::app::Snapshot
