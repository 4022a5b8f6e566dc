#pragma once

#include "apps/desktop/kit/kit.h"
#include "apps/desktop/model/tunnel/tunnel_controller.h"

namespace klv::app {

using namespace kit;

class ActivityMonitor;
class NameForwarder;
class NetworkHub;

/// What every page is given. What it refers to outlives the pages, so lambdas take it by value.
struct Environment {
  const platform::Desktop& desktop;
  Clock& clock;
  TunnelController& tunnel;
  NetworkHub& hub;
  NameForwarder& forwarder;
  ActivityMonitor& activity;

  Action openMainWindow;
  Action openSettings;
  Action relaunch;
  Action quit;

  bool inMainWindow = false;
};

}  // namespace klv::app
