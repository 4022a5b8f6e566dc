/*
 * Builds the card at the top of the panel: a badge, two lines of status and the power switch, with
 * throughput while connected and a way out while locked out. Everything is derived from the
 * controller on each evaluation; the card keeps no state.
 */
#include "apps/desktop/pages/common/status_text.h"
#include "apps/desktop/pages/common/throughput.h"
#include "apps/desktop/pages/panel/panel_pages.h"

namespace klv::app {
namespace {

constexpr Color paleAccent = klvAccent.opacity(0.6);

Color tintOf(const TunnelController& tunnel) {
  // A silent node comes before the other states, so a connected tunnel whose node is silent turns
  // the badge and the card amber.
  if (tunnel.nodeSilent) return klvAmber;
  return tunnel.isBusy() ? paleAccent : tunnel.isConnected() ? klvAccent : Color::secondary;
}

View statusBadge(const TunnelController& tunnel) {
  const auto shield = [&] {
    return tunnel.isConnected() ? "lock.shield.fill"
           : tunnel.isBusy()    ? "shield.lefthalf.filled"
                                : "shield.slash";
  };
  // A radius of 19 on a size of 38 makes a full circle. Connected, it is solid with a white
  // symbol; otherwise it is a faint tint behind a colored one.
  const View disc =
      layers({symbol(shield).font(Font{17})})
          .color([&] {
            return tunnel.isConnected() ? Color::white : tunnel.isBusy() ? klvAccent : Color::secondary;
          })
          .size(38)
          .background([&] { return tintOf(tunnel).opacity(tunnel.isConnected() ? 1 : 0.14); }, 19);
  // The spinner runs 4 outside the disc on each side, (46 - 38) / 2. The outer size is fixed, so
  // the row doesn't shift when it appears.
  return layers({disc, when([&] { return tunnel.isBusy(); }, spinner(46))})
      .color([&] { return tintOf(tunnel); })
      .size(46);
}

View powerSwitch(TunnelController& tunnel) {
  return toggle(
             {[&] { return tunnel.isOn(); }, [&](bool) { tunnel.toggle(); }},
             [&] { return tunnel.isConnected() ? klvAccent : paleAccent; }, 26)
      .enabled([&] { return canSwitch(tunnel); })
      .help([&] { return tunnel.isOn() ? tr("Turn off") : tr("Turn on"); })
      .accessibleName(tr("Kalvoren"));
}

}  // namespace

View statusCard(const Environment& env) {
  TunnelController& tunnel = env.tunnel;
  const View lines =
      column({text([&] { return StatusText::title(tunnel); }).font(Font::headline),
              text([&] { return StatusText::detail(tunnel); }).font(Font::caption).secondary()},
             2);
  // Calls disconnect() rather than toggle(), so it can only turn the VPN off.
  const View unlock =
      trailing({button(tr("Turn VPN Off"), [&] { tunnel.disconnect(); }, {.size = ControlSize::small})});
  return column({
                    row({statusBadge(tunnel), lines.padding(0, 2).fill(), powerSwitch(tunnel)})
                        .padding(10, 10, 14, 10),
                    when([&] { return tunnel.isConnected(); },
                         column({divider(), throughput(env)}, 10).padding(14, 0, 14, 12)),
                    when([&] { return isLockedOut(tunnel); }, unlock.padding(14, 0, 14, 12)),
                })
      .background([&] { return tunnel.isConnected() ? tintOf(tunnel).opacity(0.08) : Color::card; },
                  cardRadius)
      .border([&] { return tunnel.isConnected() ? tintOf(tunnel).opacity(0.25) : Color::separator; });
}

}  // namespace klv::app
