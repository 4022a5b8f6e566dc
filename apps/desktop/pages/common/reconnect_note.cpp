/*
 * Builds the note that asks for a reconnect, with a button that starts one. The text depends on
 * whether the system lock is wanted at the time it is read.
 */
#include "apps/desktop/pages/common/reconnect_note.h"

namespace klv::app {

View reconnectNote(TunnelController& tunnel) {
  // Capturing the reference parameter refers to the controller itself, so this stays valid after
  // the function returns, as long as the controller lives.
  const auto explanation = [&] {
    return tunnel.wantsSystemLock()
               ? tr("Nothing goes direct any more. Reconnect to keep all traffic in the VPN again.")
               : tr("Not direct yet: right now all traffic is held in the VPN. After a reconnect, apps you "
                    "set to Direct use your normal connection.");
  };
  return row({symbol("clock.arrow.circlepath").color(klvAmber),
              column({text(explanation), button(tr("Reconnect Now"), [&] { tunnel.reconnectNow(); },
                                                {.size = ControlSize::small})},
                     6)
                  .fill()},
             8, Align::start)
      .font(Font::callout)
      .padding(10)
      .background(klvAmber.opacity(0.12), cardRadius);
}

}  // namespace klv::app
