/*
 * Draws four settings tabs from one stage with a connected tunnel. Mail is made direct before the
 * first picture, so that the tabs share one state, and no height is passed, so each picture is as
 * tall as its view.
 */
#include "apps/desktop/pages/settings/settings_tabs.h"
#include "apps/desktop/snapshot/sample_activity.h"
#include "apps/desktop/snapshot/sample_tunnel.h"
#include "apps/desktop/snapshot/scenes.h"
#include "apps/desktop/snapshot/stage.h"

namespace klv::app::Snapshot {

void renderSettings(Album& album) {
  Stage stage(connectedTunnel());
  // As the activity pictures show it.
  sendMailDirect(stage.tunnel);
  album.add("60-settings-general", generalSettings(stage.context), settingsWidth);
  album.add("61-settings-connection", connectionSettings(stage.context), settingsWidth);
  album.add("62-settings-apps", directAppsSettings(stage.context), settingsWidth);
  album.add("63-settings-advanced", advancedSettings(stage.context), settingsWidth);
}

}  // namespace klv::app::Snapshot
