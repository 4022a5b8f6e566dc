#pragma once

#include "apps/desktop/model/network/network_store.h"
#include "apps/desktop/pages/common/environment.h"

// What the window's checklist and the panel's share.

namespace klv::app {

/// Which of the four steps from a fresh install to a working VPN are done.
struct SetupProgress {
  bool extension;
  bool network;
  bool server;
  bool config;

  static SetupProgress of(const TunnelController& tunnel, const NetworkStore& net);
};

/// The first server with its flag, or what a server is.
QString serverStepDetail(const NetworkStore& net);

/// The step's number, or a tick on green.
View stepBadge(int number, Condition done);

/// "Allow" or "Open Settings", or nothing once the extension is active.
View extensionButton(TunnelController& tunnel, ControlSize size = ControlSize::regular);

}  // namespace klv::app
