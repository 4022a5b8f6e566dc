/*
 * Builds the Advanced tab: the state of the system permission, a button that copies the support
 * report, and the app's version. The texts and the button's state are given as functions over the
 * tunnel controller, so an open tab follows the controller.
 */
#include "apps/desktop/pages/settings/diagnostic_report.h"
#include "apps/desktop/pages/settings/settings_tabs.h"

namespace klv::app {

// A failure has no fixed wording: that case leaves the switch and its own text is shown. There is
// no default, so a compiler can warn when a new kind is left out here.
QString extensionText(const ExtensionState& state) {
  switch (state.kind) {
    case ExtensionState::unknown: return tr("Checking…");
    case ExtensionState::notInstalled: return tr("Not installed");
    case ExtensionState::needsApproval: return tr("Waiting for your password");
    case ExtensionState::active: return tr("Enabled");
    case ExtensionState::failed: break;
  }
  return state.failure;
}

View advancedSettings(const Environment& env) {
  TunnelController& tunnel = env.tunnel;
  // Once the permission is in place there is nothing left to open.
  const auto granted = [&] { return tunnel.extensionState.value() == ExtensionState::active; };
  // `granted` is a local, so both callbacks take a copy of it. The controller it refers to is not
  // copied and must outlive the view. The button is enabled in every state but `active`, a failure
  // included.
  const View openSettings =
      button(tr("Open System Settings…"), [&] {
        tunnel.openExtensionSettings();
      }).enabled([=] {
          return !granted();
        }).help([=] { return granted() ? tr("The permission is in place.") : QString(); });
  return form({
                  section({labeled(
                      tr("System permission"), [&] { return extensionText(tunnel.extensionState); },
                      openSettings)}),
                  section({labeled(
                      tr("Report for support"),
                      tr("Version, connection state and the last events. No keys, addresses of your devices "
                         "or traffic. Nothing is sent: you paste it where you want."),
                      copyButton(tr("Copy Report"), [&] { return DiagnosticReport::make(tunnel); }))}),
                  section({valueRow(tr("Version"), DiagnosticReport::version())}),
              })
      .minHeight(340);
}

}  // namespace klv::app
