#include "apps/desktop/snapshot/stage.h"

namespace klv::app::Snapshot {
namespace {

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
      context{{.desktop = desktop, .clock = systemClock(), .tunnel = tunnel, .hub = hub}, hub.selected()} {}

}  // namespace klv::app::Snapshot
