/*
 * Turns the state that the system reports into the controller's own. applyState() ignores reports
 * until the profile is loaded, then updates the notices, the error and the status before it starts
 * or stops whatever depends on the status. Pending configurations and requested restarts are
 * handled last, because they rely on the new status.
 */
#include "apps/desktop/model/tunnel/notifier.h"
#include "apps/desktop/model/tunnel/tunnel_controller.h"
#include "apps/desktop/support/localization.h"
#include "apps/desktop/support/outside_sentences.h"
#include "platform/desktop/vpn_manager.h"

namespace klv::app {

using enum TunnelStatus;

bool TunnelController::isConnected() const { return status == connected; }

bool TunnelController::isBusy() const {
  return status == connecting || status == reasserting || status == disconnecting;
}

// A tunnel that is connecting or reasserting counts as on, one that is disconnecting does not.
bool TunnelController::isOn() const { return isConnected() || (isBusy() && status != disconnecting); }

bool TunnelController::canConnect() const {
  return summary.value() && extensionState.value() == ExtensionState::active && (configIsNetwork || isOn());
}

void TunnelController::applyState() {
  if (!profileLoaded_) return;
  const platform::TunnelState state = desktop_.vpn->state();
  const TunnelStatus old = status;
  const bool changed = state.status != old;

  if (changed) announce(old, state);
  showDisconnectError(state);
  lockInForce = state.locked;
  connectedSince =
      state.status == connected && state.connectedDate
          ? std::optional(QDateTime::fromSecsSinceEpoch(static_cast<qint64>(*state.connectedDate)))
          : std::nullopt;
  status = state.status;
  // Both calls read the status through isConnected() or isOn(), so they come after the assignment.
  if (changed) {
    auditLocation();
    updateRouter();
  }

  if (isConnected()) {
    startPolling();
  } else {
    stopPolling();
  }
  updateProbe();

  // This assumes that the new start carries the waiting configuration. If the saved profile still
  // holds the old one, reconcileRunningConfig() below puts both back in their places.
  if ((status == connecting || status == disconnected) && pending.value()) {
    summary = pending.value();
    pending = std::nullopt;
  }
  if (status == connecting) {
    // A start on demand takes the saved profile, which lacks whatever the last tunnel did not accept.
    pendingRestart = profileIsBehind();
    reconcileRunningConfig();
  }

  if (status == disconnected && std::exchange(restartForPending_, false)) {
    if (extensionOutdated_) {
      // runActivation() connects at its end. The flag must be set before maybeUpdateExtension(),
      // which would otherwise take a held lock for a dropped tunnel and put the update off.
      reconnectAfterActivation_ = true;
    } else {
      connect();
    }
  }
  maybeUpdateExtension();
}

void TunnelController::announce(TunnelStatus old, const platform::TunnelState& state) {
  const Notifier notifier(desktop_);
  if (state.status == connected) {
    notifier.remove("drop");
    stoppedByUser_ = false;
  } else if (old == connected && !stoppedByUser_ &&
             (state.status == disconnected || state.status == reasserting)) {
    notifier.post("drop", state.status == reasserting ? tr("The VPN is reconnecting") : tr("The VPN dropped"),
                  state.locked ? tr("Internet is paused until the VPN is back.")
                               : tr("Apps may go out without the VPN and show your real location."));
  }
}

void TunnelController::showDisconnectError(const platform::TunnelState& state) {
  // Clears the message only if it is still the one set here, so an unrelated error stays visible.
  if (state.status == connected && lastError.value() == disconnectError_) dismissError();
  if (!state.disconnectError) return;
  disconnectError_ = ownWords(qstr(*state.disconnectError));
  lastError = disconnectError_;
}

}  // namespace klv::app
