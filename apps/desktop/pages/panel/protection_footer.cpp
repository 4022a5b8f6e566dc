#include "apps/desktop/pages/panel/panel_pages.h"

namespace klv::app {
namespace {

/// What the mode comes to. Anything that goes direct turns the lock off, and a changed mode waits for a
/// reconnect. "Always" promises only that the VPN starts by itself, which holds without the lock.
KillSwitch effectiveMode(const TunnelController& tunnel) {
  const bool locks = tunnel.isOn() ? tunnel.lockInForce.value() : tunnel.wantsSystemLock();
  const KillSwitch mode = tunnel.killSwitch;
  return mode == KillSwitch::whileConnected && !locks ? KillSwitch::off : mode;
}

}  // namespace

View protectionFooter(const TunnelController& tunnel, Action openSettings) {
  const auto guards = [&] { return effectiveMode(tunnel) != KillSwitch::off; };
  const View shield =
      symbol([=] { return guards() ? "lock.shield.fill" : "shield.slash"; }).color([&, guards] {
        return guards() && tunnel.isConnected() ? klvAccent : Color::secondary;
      });
  const View line = row({shield, text([&] { return statusText(effectiveMode(tunnel)); }).fill(),
                         text(tr("Settings")).rigid(), chevron()},
                        6);
  return group({divider(), pressable(line, std::move(openSettings), Color::primary.opacity(0.04))
                               .font(Font::caption)
                               .secondary()
                               .padding(16, 10)
                               .background({}, 0)});
}

}  // namespace klv::app
