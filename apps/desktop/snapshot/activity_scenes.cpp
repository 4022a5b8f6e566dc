/*
 * Draws the traffic list and the detail of one app from a single stage, after marking mail as
 * direct so that the tunnel's settings agree with the sampled bypass connections.
 */
#include "apps/desktop/pages/activity/activity_page.h"
#include "apps/desktop/snapshot/sample_activity.h"
#include "apps/desktop/snapshot/sample_tunnel.h"
#include "apps/desktop/snapshot/scenes.h"
#include "apps/desktop/snapshot/stage.h"

namespace klv::app::Snapshot {

void renderActivity(Album& album) {
  constexpr int width = 520;
  Stage stage(connectedTunnel());
  stage.context.inMainWindow = true;
  sendMailDirect(stage.tunnel);
  album.add("50-activity", activityPage(stage.context).padding(0, 16), width);
  album.add("51-activity-detail", activityPage(stage.context, {"mail"}).padding(0, 16), width);
}

}  // namespace klv::app::Snapshot
