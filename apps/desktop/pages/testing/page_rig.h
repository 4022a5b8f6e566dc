#pragma once

#include <gmock/gmock.h>

#include "apps/desktop/kit/testing/screen.h"
#include "apps/desktop/model/network/testing/hub_rig.h"
#include "apps/desktop/snapshot/sample_network.h"
#include "apps/desktop/snapshot/sample_tunnel.h"
#include "apps/desktop/snapshot/stage.h"

namespace klv::testing {

/// One page of a network at a time, on a real store or a preview. The pages' tunnel and hub are previews.
class PageRig : public HubRig {
 protected:
  PageRig();

  Screen open(app::NetworkHub::Store net, const app::NetRoute& route);

  app::Snapshot::Stage stage{app::Snapshot::connectedTunnel()};
  std::vector<app::NetRoute> pushed;
  int pops = 0;
};

}  // namespace klv::testing
