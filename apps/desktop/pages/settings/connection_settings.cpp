/*
 * Builds the Connection tab: what happens when the VPN drops, the transport, and a reconnect offer
 * while a change has yet to take effect. The choices write to the controller, and the explanations
 * and the offer read from it, so a change made elsewhere shows here too.
 */
#include "apps/desktop/pages/settings/setting_bindings.h"
#include "apps/desktop/pages/settings/settings_tabs.h"

namespace klv::app {

View connectionSettings(const Environment& env) {
  TunnelController& tunnel = env.tunnel;
  // The offer can be visible while the VPN is off, since `pendingRestart` alone brings it up. The
  // button is then disabled, as there is no connection to renew.
  const View reconnect =
      button(tr("Reconnect Now"), [&] { tunnel.reconnectNow(); }).enabled([&] { return tunnel.isOn(); });
  return form(
             {
                 section(tr("If the VPN drops"),
                         {
                             radioGroup(killSwitchChoices(tunnel)).accessibleName(tr("If the VPN drops")),
                             detail([&] { return explanation(tunnel.killSwitch.value()); }),
                         }),
                 section(tr("Connection mode"),
                         {
                             segmented(transportChoices(tunnel)).fill().accessibleName(tr("Connection mode")),
                             detail([&] { return explanation(tunnel.transport.value()); }),
                         }),
                 when([&] { return tunnel.killSwitchModeOutdated() || tunnel.pendingRestart; },
                      section({labeled(tr("Some changes apply after a reconnect"),
                                       tr("The VPN turns off for a few seconds."), reconnect)})),
             })
      .minHeight(380);
}

}  // namespace klv::app
