/*
 * Builds the quiet lines that stand between the panel's cards.
 */
#include "apps/desktop/pages/common/reconnect_note.h"
#include "apps/desktop/pages/panel/panel_pages.h"

namespace klv::app {

View sideNote(Text symbolName, Text content) {
  return label(std::move(symbolName), std::move(content)).font(Font::caption).secondary().padding(4, 0);
}

View restartNote(TunnelController& tunnel) {
  // The second note is the else branch of the first, so the two never show together.
  return when([&] { return tunnel.killSwitchModeOutdated(); }, reconnectNote(tunnel),
              when(tunnel.pendingRestart,
                   sideNote("clock.arrow.circlepath", tr("Applies next time you turn Kalvoren on."))));
}

}  // namespace klv::app
