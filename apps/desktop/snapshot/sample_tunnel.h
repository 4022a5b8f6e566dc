#pragma once

#include "apps/desktop/model/tunnel/tunnel_controller.h"

namespace klv::app::Snapshot {

ConfigSummary sampleConfig();

/// Connected, with nothing measured.
TunnelController::Preview connectedTunnel();
/// Connected for a while, with traffic.
TunnelController::Preview busyTunnel();
/// Before the set-up.
TunnelController::Preview freshTunnel();

/// Settings that do not fit the sample server's country.
SystemSignals mismatchedSignals();
SystemSignals matchingSignals();

}  // namespace klv::app::Snapshot
