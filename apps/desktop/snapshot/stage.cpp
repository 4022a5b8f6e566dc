/*
 * Sets up what a page needs to be drawn: a tunnel, a hub, a forwarder and an activity monitor with
 * previewed state, and a context that ties them together. The constructor for a single store wraps
 * it in a hub and hands over to the other one.
 */
#include "apps/desktop/snapshot/stage.h"

#include "apps/desktop/snapshot/sample_activity.h"

namespace klv::app::Snapshot {
namespace {

// A store without a network cannot stand in the list of networks, so it goes in as the one being
// added.
NetworkHub::Preview hubOf(const NetworkHub::Store& store) {
  return store->hasNetwork() ? NetworkHub::Preview{.networks = {store}}
                             : NetworkHub::Preview{.adding = store};
}

}  // namespace

Stage::Stage(TunnelController::Preview state, NetworkStore::Preview store)
    : Stage(std::move(state), hubOf(NetworkStore::preview(std::move(store)))) {}

Stage::Stage(TunnelController::Preview state, NetworkHub::Preview networks)
    : tunnel(desktop, systemClock(), std::move(state)),
      hub(std::move(networks)),
      forwarder(desktop, systemClock(), tunnel),
      activity(desktop, systemClock(), sampleActivity()),
      context{{.desktop = desktop,
               .clock = systemClock(),
               .tunnel = tunnel,
               .hub = hub,
               .forwarder = forwarder,
               .activity = activity},
              hub.selected()} {
  // Or the pages would take the configuration for a hand-made one.
  if (tunnel.summary.value()) tunnel.configName = "network:sample";
}

}  // namespace klv::app::Snapshot
