/*
 * Chooses the card about the tunnel's configuration. A configuration waiting to be used comes
 * first, with a button to switch to it; otherwise a tunnel that does not run on a network's
 * configuration gets a nudge to open the network page.
 */
#include "apps/desktop/pages/common/status_text.h"
#include "apps/desktop/pages/panel/panel_pages.h"

namespace klv::app {
namespace {

View titled(const QString& title, Font font, Text explanation) {
  return column({text(title).font(font), text(std::move(explanation)).font(Font::caption).secondary()}, 2)
      .fill();
}

// The explanation is derived from the live pending summary, so it changes if another configuration
// takes its place while the card is open.
View pendingSwitch(TunnelController& tunnel, Live<ConfigSummary> pending) {
  const View lines =
      titled(tr("Ready to switch to your network"), Font::body.semibold(), pending[pendingText]);
  return column({row({symbol("arrow.triangle.swap").color(klvAccent), lines}, 10, Align::start),
                 trailing({button(tr("Switch now"), [&] { tunnel.switchToPending(); },
                                  {.fill = klvAccent, .size = ControlSize::small})})},
                8)
      .padding(12)
      .background(klvAccent.opacity(0.08), cardRadius);
}

// The whole card is the button, and pressing it only opens the network page; the running
// configuration stays as it is.
View handMadeNudge(Action openNetwork) {
  const View lines = titled(tr("Running on a hand-made config"), Font::callout.semibold(),
                            tr("Add this server to your network and use it, so the VPN is managed there."));
  return pressable(row({symbol("exclamationmark.triangle.fill").color(klvAmber), lines, chevron()}, 10),
                   std::move(openNetwork), klvAmber.opacity(0.06))
      .padding(12, 10)
      .background(klvAmber.opacity(0.12), cardRadius);
}

}  // namespace

View configCard(TunnelController& tunnel, Action openNetwork) {
  // The last argument is used only when nothing is pending, so the two cards never show together.
  return with(
      tunnel.pending, [&](Live<ConfigSummary> pending) { return pendingSwitch(tunnel, pending); },
      when(!Condition(tunnel.configIsNetwork), handMadeNudge(std::move(openNetwork))));
}

}  // namespace klv::app
