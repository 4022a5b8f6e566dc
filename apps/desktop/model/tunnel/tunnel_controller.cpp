/*
 * Builds the controller, ties its properties to the system's callbacks, and starts and stops the
 * tunnel. Connecting joins the stored text with its keys, saves a profile and then starts it;
 * stopping first turns off the profile's start on demand. A restart is a stop that leaves a flag
 * behind for when the tunnel is down. These are coroutines that the controller may not survive, so
 * they check a watch on its lifetime after waiting and before touching members.
 */
#include "apps/desktop/model/tunnel/tunnel_controller.h"

#include "apps/desktop/model/tunnel/app_log.h"
#include "apps/desktop/model/tunnel/app_router.h"
#include "apps/desktop/support/localization.h"
#include "apps/desktop/support/outside_sentences.h"
#include "platform/desktop/keychain.h"
#include "platform/desktop/system_settings.h"
#include "platform/desktop/vpn_manager.h"

namespace klv::app {

// The part that both public constructors share. Presets migrate before the lists are read, so the
// properties start with the migrated ones. A preview skips that, as it would write to the
// preferences.
TunnelController::TunnelController(const platform::Desktop& desktop, Clock& clock, bool isPreview)
    : desktop_(desktop),
      clock_(clock),
      isPreview_(isPreview),
      config_(desktop),
      settings_(*desktop.preferences) {
  if (!isPreview) logFailure("migrate presets", settings_.migratePresets());
  bypass = settings_.bypass();
  directApps = settings_.directApps();
  configName = config_.name();

  configIsNetwork.setBinding([this] { return configName.value().startsWith("network:"); });
  icon.setBinding([this] {
    const bool needsSetup = extensionState.value() != ExtensionState::active || !summary.value();
    return menuBarIcon(status, needsSetup, lastError.value().has_value(), nodeSilent);
  });
}

TunnelController::TunnelController(const platform::Desktop& desktop, Clock& clock)
    : TunnelController(desktop, clock, false) {
  // Assigned before the notifiers are attached, so loading the stored settings does not count as a
  // change to store or send.
  transport = settings_.transport();
  killSwitch = settings_.killSwitch();
  summary = ConfigSummary::parse(config_.textWithoutKeys().value_or(""));

  observers_.push_back(transport.addNotifier([this] { transportChanged(); }));
  observers_.push_back(killSwitch.addNotifier([this] { killSwitchChanged(); }));
  observers_.push_back(bypass.addNotifier([this] { bypassChanged(); }));
  observers_.push_back(summary.addNotifier([this] {
    updateProbe();
    auditLocation();
  }));
  desktop.settings->onRegionalChange = [this] { auditLocation(); };
  desktop.vpn->onStateChange = [this] { applyState(); };
  desktop.vpn->onHostChange = [this] {
    checkExtension();
    loadProfile();
  };

  // The first look at the system; the callbacks above repeat these when something changes.
  auditLocation();
  checkExtension();
  loadProfile();
}

// Attaches no notifiers or system callbacks, so the assignments only change what is shown.
TunnelController::TunnelController(const platform::Desktop& desktop, Clock& clock, Preview preview)
    : TunnelController(desktop, clock, true) {
  transport = preview.transport;
  killSwitch = preview.killSwitch;
  status = preview.status;
  extensionState = preview.extensionState;
  summary = preview.summary;
  stats = preview.stats;
  history = preview.history;
  lastError = preview.error;
  nodeSilent = preview.silentFor.has_value();
  silentFor = preview.silentFor.value_or(0);
  lockInForce.setBinding([this] { return isOn() && wantsSystemLock(); });
  // Dates the start back: 1.5 seconds connected puts it 1500 ms before the clock's present time.
  if (isConnected()) connectedSince = clock.date().addMSecs(-std::llround(preview.connectedFor * 1000));
}

// The desktop outlives the controller, and its callbacks hold `this`. A preview set none, and
// clearing them here would cut off a real controller on the same desktop.
TunnelController::~TunnelController() {
  if (isPreview_) return;
  desktop_.settings->onRegionalChange = nullptr;
  desktop_.vpn->onStateChange = nullptr;
  desktop_.vpn->onHostChange = nullptr;
}

void TunnelController::toggle() {
  if (isOn()) {
    disconnect();
  } else {
    connect();
  }
}

QCoro::Task<> TunnelController::connect() {
  if (isPreview_) co_return;
  dismissError();
  const Result<QString> config = config_.load();
  if (!config) {
    lastError = qstr(config.error());
    // This attempt ends here either way; it does not wait for the unlock.
    if (!desktop_.keychain->available) desktop_.keychain->requestUnlock();
    co_return;
  }

  const auto alive = lifetime_.watch();
  const platform::Profile profile = profileFor(*config);
  const std::optional<platform::Profile> previous = profile_.value();
  // Set before the save, so that whatever runs during the wait already sees the new profile.
  profile_ = profile;
  Result<> done = co_await desktop_.vpn->save(profile);
  // The system goes on keeping the profile that it had.
  if (alive && !done && profile_.value() == profile) profile_ = previous;
  // The start comes only after a successful save, since it uses the profile that the system holds.
  if (alive && done) done = co_await desktop_.vpn->start();
  if (!alive) co_return;
  if (done) {
    // A start that fails at once, for the same reason as the last one, changes no state.
    showDisconnectError(desktop_.vpn->state());
  } else {
    lastError = ownWords(done.error());
  }
}

QCoro::Task<> TunnelController::disconnect() { return stop(false); }

// Without a profile there is nothing to stop. On success the flags stay set, because the restart
// is not made here but once the tunnel is down.
QCoro::Task<> TunnelController::stop(bool thenRestart) {
  if (!profile_.value()) co_return;
  const auto alive = lifetime_.watch();
  stoppedByUser_ = true;
  restartForPending_ = thenRestart;
  reconnectAfterActivation_ = false;

  // `exchange` switches the copy off and yields the old value, so the save is skipped when start
  // on demand was off already.
  if (platform::Profile profile = *profile_.value(); std::exchange(profile.isOnDemandEnabled, false)) {
    // Set first, so that an amendment that is saved meanwhile does not turn it on again.
    profile_ = profile;
    const Result<> saved = co_await desktop_.vpn->save(profile);
    if (!alive) co_return;
    // Only a warning: the tunnel is still stopped below.
    if (!saved) lastError = tr("The VPN may start again by itself: %@", ownWords(saved.error()));
  }

  // Without the lock, programs would go out in the clear between the stop and the start.
  const bool keepLock = thenRestart && wantsSystemLock();
  const Result<> stopped = co_await (keepLock ? desktop_.vpn->suspend() : desktop_.vpn->stop());
  if (!alive || stopped) co_return;
  // The tunnel stays up, so a later end of it must not pass for the user's own or set off a
  // restart.
  stoppedByUser_ = restartForPending_ = false;
  lastError = ownWords(stopped.error());
}

void TunnelController::reconnectNow() {
  // The task is not awaited; it runs on by itself and reports a failure through `lastError`.
  if (isOn()) stop(true);
}

void TunnelController::switchToPending() {
  if (pending.value()) reconnectNow();
}

void TunnelController::dismissError() { lastError = std::nullopt; }

void TunnelController::reportUnsaved(const Result<>& stored) {
  if (!stored) lastError = tr("Couldn't save the settings: %@", stored.error());
}

}  // namespace klv::app
