/*
 * Draws the panel for the tunnel's states, from the first start to an error, and then its settings
 * and location pages. A scene holds the tunnel's preview, the page and the system's signals; the
 * tunnel audits its location against those signals before the picture is drawn.
 */
#include "apps/desktop/pages/panel/panel.h"
#include "apps/desktop/snapshot/sample_tunnel.h"
#include "apps/desktop/snapshot/scenes.h"
#include "apps/desktop/snapshot/stage.h"
#include "apps/desktop/support/localization.h"

namespace klv::app::Snapshot {
namespace {

struct Scene {
  const char* stem;
  TunnelController::Preview tunnel;
  PanelPage page = PanelPage::home;
  // Mismatched unless a scene says otherwise, so only 10-location-ok shows a machine that fits.
  SystemSignals system = mismatchedSignals();
};

std::vector<Scene> scenes() {
  using enum TunnelStatus;
  ConfigSummary config = sampleConfig();
  config.address = "10.77.0.2";
  // The same zone as in matchingSignals, which 10-location-ok depends on; the mismatched signals
  // say Europe/Minsk.
  config.timeZone = "America/Los_Angeles";

  TunnelController::Preview busy = busyTunnel();
  busy.summary = config;
  // Raises samples 31 to 43, the last 13 of 44, so the download curve steps up towards its end.
  for (size_t i = 31; i < busy.history.size(); ++i) busy.history[i].rx += 400'000;
  // Copied after the history was changed, so both pictures have the same curve and differ only in
  // silentFor.
  TunnelController::Preview silent = busy;
  silent.silentFor = 19;

  return {
      {"1-onboarding", freshTunnel()},
      {"2-approval", {.status = invalid, .extensionState = ExtensionState::needsApproval}},
      {"3-off", {.status = disconnected, .summary = config}},
      {"4-connecting", {.status = connecting, .summary = config}},
      {"5-connected", busy},
      {"5b-node-silent", silent},
      {"6-reconnecting", {.status = reasserting, .summary = config}},
      {"7-error",
       {.status = disconnected,
        .summary = config,
        .killSwitch = KillSwitch::always,
        .error = tr("Couldn't reach %@ over UDP. Try TLS 443.", config.nodeName)}},
      {"8-settings", {.status = connected, .summary = config}, PanelPage::settings},
      {"9-location", {.status = connected, .summary = config}, PanelPage::location},
      {"10-location-ok",
       {.status = connected, .summary = config, .killSwitch = KillSwitch::always},
       PanelPage::location,
       matchingSignals()},
  };
}

}  // namespace

void renderPanelStates(Album& album) {
  for (const Scene& scene : scenes()) {
    Stage stage(scene.tunnel);
    stage.tunnel.auditLocation(scene.system);
    album.add(scene.stem, panel(stage.context, scene.page), panelWidth);
  }
}

}  // namespace klv::app::Snapshot
