/*
 * Supplies fixed tunnel states and system settings, as a new value at each call that a scene may
 * alter. The states build on one another: the busy one on the connected one, and that on the
 * sample configuration.
 */
#include "apps/desktop/snapshot/sample_tunnel.h"

#include <cmath>

#include "apps/desktop/snapshot/sample_network.h"

namespace klv::app::Snapshot {

// The address and node name are those of "MacBook Pro" and "node1" in the default previewNetwork,
// so they should change together.
ConfigSummary sampleConfig() {
  return {.address = "10.42.0.3",
          .endpointHost = publicAddress,
          .nodeName = "node1",
          .countryCode = "US",
          .hasTLS = true,
          .hasObfuscation = true};
}

TunnelController::Preview connectedTunnel() {
  return {.status = TunnelStatus::connected, .summary = sampleConfig()};
}

TunnelController::Preview busyTunnel() {
  TunnelController::Preview state = connectedTunnel();
  state.stats = {.handshakeAge = 14,
                 .rxBytes = 48'300'000,
                 .txBytes = 3'100'000,
                 .rxRate = 1'840'000,
                 .txRate = 126'000};
  state.connectedFor = 754;
  // Sines instead of random numbers give the same curve in every run; the upload stays between
  // 50,000 and 170,000.
  for (int i = 0; i < 44; ++i) {
    state.history.push_back({.rx = 900'000 + 700'000 * std::sin(i / 4.0) + 350'000 * std::sin(1.3 * i),
                             .tx = 110'000 + 60'000 * std::sin(i / 3.0 + 1)});
  }
  return state;
}

TunnelController::Preview freshTunnel() {
  return {.status = TunnelStatus::invalid, .extensionState = ExtensionState::notInstalled};
}

// The zone, the region and the second language point to Belarus, while the sample server is in the
// US.
SystemSignals mismatchedSignals() {
  return {.timeZone = "Europe/Minsk",
          .autoTimeZone = true,
          .region = "BY",
          .languages = {"en-US", "ru-BY"},
          .locationServices = true};
}

// Zone and region are the server's; "ru" may stay, as it names no region.
SystemSignals matchingSignals() {
  return {.timeZone = "America/Los_Angeles",
          .autoTimeZone = false,
          .region = "US",
          .languages = {"en-US", "ru"},
          .locationServices = false};
}

}  // namespace klv::app::Snapshot
