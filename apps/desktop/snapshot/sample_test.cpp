#include <gtest/gtest.h>

#include "apps/desktop/snapshot/sample_activity.h"
#include "apps/desktop/snapshot/sample_tunnel.h"
#include "apps/desktop/snapshot/stage.h"

namespace klv::app::Snapshot {
namespace {

TEST(SampleActivity, GoesDirectOnlyWhereTheControllerSaysTheUserChoseIt) {
  Stage stage(connectedTunnel());
  sendMailDirect(stage.tunnel);
  for (const ActivityApp& app : sampleActivity().apps) {
    const bool chosen = app.uses(ActivityRoute::bypass);
    EXPECT_EQ(stage.tunnel.isDirect(app.id), chosen) << qPrintable(app.id);
    if (!chosen) continue;
    // What the settings and the direct rules say of it, from the servers that it was seen to reach.
    const auto listed = std::ranges::find(stage.tunnel.directApps.value(), app.id, &DirectApp::path);
    EXPECT_EQ(listed->ips.size(), app.connections.size());
    EXPECT_EQ(listed->revealsToGoogle(), std::ranges::any_of(app.connections, &ActivityConnection::google));
  }
}

}  // namespace
}  // namespace klv::app::Snapshot
