#pragma once

#include "apps/desktop/model/network/net_core.h"
#include "apps/desktop/model/network/net_names.h"
#include "apps/desktop/support/clock.h"
#include "platform/desktop/desktop.h"

namespace klv::app {

class TunnelController;

/// What the hub and its stores work with. All of it must outlive them.
struct NetworkServices {
  const platform::Desktop& desktop;
  Clock& clock;
  TunnelController& tunnel;

  /// For the name forwarder: what this machine has to serve, and at which address. The network that drives
  /// the tunnel calls it each time that it has read its names, at first while the hub is being made.
  std::function<void(const std::vector<NetNames::Serve>& serve, const std::optional<QString>& meshIPv4)>
      serveNames;

  /// Called on any thread.
  NetCore::Call core = NetCore::call;
};

}  // namespace klv::app
