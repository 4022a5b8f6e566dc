/*
 * Lets the user send one app direct or through the VPN, and explains what the current choice
 * means. The tunnel holds the choice, so the control and the texts read it from there and keep no
 * copy.
 */
#include "apps/desktop/pages/activity/app_rows.h"
#include "apps/desktop/pages/common/reconnect_note.h"

namespace klv::app {

View appRouteChoice(TunnelController& tunnel, Live<ActivityApp> app) {
  const auto direct = [&tunnel, app] { return tunnel.isDirect(app->id); };
  const auto choose = [&tunnel, app](bool on) {
    QStringList seen;
    // Traffic is sent direct by server address, so the remotes in use now are handed over with the
    // choice. Repeats are left in the list.
    for (const ActivityConnection& connection : app->connections) seen << connection.remote;
    tunnel.setDirect(app->id, app->name, on, seen);
  };
  const auto title = [](bool on) { return on ? tr("Direct") : tr("Through the VPN"); };
  const auto explanation = [=] {
    return direct() ? tr("%@ skips the VPN and shows your real IP to its servers. Its open connections move "
                         "over within seconds.",
                         app->name)
                    : tr("Everything %@ sends goes through the VPN.", app->name);
  };
  const auto warning = [=] {
    return direct() ? tr("The services it uses see your real location.")
                    : tr("This app uses services that track location: keep it in the VPN.");
  };
  // The warning is for apps that reach Google, and its wording follows the choice. The reconnect
  // note needs both a direct app and an outdated kill switch mode.
  return column(
      {
          segmented(choices(Binding<bool>(direct, choose), std::array{false, true}, title))
              .fill()
              .maxWidth(260),
          detail(explanation),
          when(app[&ActivityApp::reachesGoogle],
               label("exclamationmark.triangle.fill", warning).font(Font::callout).color(Color::red)),
          when([&tunnel, direct] { return direct() && tunnel.killSwitchModeOutdated(); },
               reconnectNote(tunnel)),
      },
      6);
}

}  // namespace klv::app
