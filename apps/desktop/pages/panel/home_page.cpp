/*
 * Builds the panel's home page: an optional header, a banner for the tunnel's last error, and then
 * either the onboarding or the normal status. The tunnel controller supplies the state, while the
 * links passed in decide where the buttons lead. Appearing also makes the controller audit the
 * location.
 */
#include "apps/desktop/pages/common/brand.h"
#include "apps/desktop/pages/common/status_text.h"
#include "apps/desktop/pages/location/location_pages.h"
#include "apps/desktop/pages/panel/panel_pages.h"

namespace klv::app {
namespace {

View header(const Environment& env, const PanelLinks& open) {
  const View buttons = row({iconButton("macwindow", tr("Open in a window"), env.openMainWindow),
                            iconButton("person.2", tr("Network: people, invites, servers"), open.network),
                            iconButton("gearshape", tr("Settings"), open.settings)},
                           4);
  return row({logo(), text(tr("Kalvoren")).font(Font::body.semibold()), spacer(), buttons})
      .padding(14, 12, panelMargin, 10);
}

// The footer stands outside the padded column, so the panel's margins do not apply to it.
View statusColumn(const Environment& env, const PanelLinks& open) {
  const View cards =
      column({configCard(env.tunnel, open.network), statusCard(env), locationNudge(env, open.location)}, 8);
  return group({
      column({cards, section(tr("You appear in"), {nodeRow(env.tunnel)})}, 14)
          .padding(panelMargin, 0, panelMargin, 14),
      protectionFooter(env.tunnel, open.settings),
  });
}

}  // namespace

// The header is left out in the main window, which is settled when the page is built. Setup is a
// live condition instead, so the page moves from onboarding to status without being rebuilt by its
// caller.
View homePage(const Environment& env, const PanelLinks& open) {
  TunnelController& tunnel = env.tunnel;
  // Dismissing goes through the controller, which owns the error. The banner has a padded column
  // of its own, under the same condition, so that no gap remains once the error is gone.
  const View failure = banner(tunnel.lastError, [&] { tunnel.dismissError(); });
  return column({
                    env.inMainWindow ? View() : header(env, open),
                    when(tunnel.lastError, column({failure}).padding(panelMargin, 0, panelMargin, 8)),
                    when([&] { return needsSetup(tunnel); },
                         column({onboarding(env, open.network)})
                             .padding(panelMargin, 0, panelMargin, panelMargin),
                         statusColumn(env, open)),
                })
      .onAppear([&] { tunnel.auditLocation(); });
}

}  // namespace klv::app
