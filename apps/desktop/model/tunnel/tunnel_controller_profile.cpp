/*
 * Keeps the stored configuration, the saved system profile and the running tunnel in step. A live
 * change goes out as a message, and once the tunnel answers ok, the same change is written into
 * the saved profile. A refusal leaves the profile alone; depending on the caller, it then asks for
 * a restart or leaves the configuration pending. While the tunnel is on, summary describes what it
 * carries and pending what still waits.
 */
#include "apps/desktop/model/tunnel/app_log.h"
#include "apps/desktop/model/tunnel/provider_messages.h"
#include "apps/desktop/model/tunnel/tunnel_controller.h"
#include "apps/desktop/support/localization.h"
#include "apps/desktop/support/outside_sentences.h"
#include "platform/desktop/vpn_manager.h"

namespace klv::app {

using platform::Profile;
using platform::StartParameters;

// The system lock takes in all traffic, so a single bypass rule or direct app is enough to give it
// up.
bool TunnelController::wantsSystemLock() const {
  return killSwitch != KillSwitch::off && bypass.value().empty() && directApps.value().empty();
}

// Live changes leave the lock flags alone. If a rule is added to a locked tunnel, the profile
// still says true while wantsSystemLock() says false.
bool TunnelController::killSwitchModeOutdated() const {
  const std::optional<Profile>& profile = profile_.value();
  return isOn() && killSwitch != KillSwitch::off && profile &&
         profile->includeAllNetworks != wantsSystemLock();
}

QCoro::Task<> TunnelController::loadProfile() {
  const auto alive = lifetime_.watch();
  const auto loaded = co_await desktop_.vpn->load();
  if (!alive) co_return;
  // A failed load counts as having no profile. Both fields must be set before applyState(), which
  // returns at once while profileLoaded_ is false.
  profile_ = loaded.value_or(std::nullopt);
  profileLoaded_ = true;
  applyState();
  reconcileRunningConfig();
}

Profile TunnelController::profileFor(const QString& config) const {
  return {
      .providerConfiguration = {.config = config.toStdString(),
                                .transport = static_cast<uint32_t>(rawValue(transport.value())),
                                .bypass = stdStrings(bypassValues()),
                                .names = settings_.namesTable().toStdString()},
      .includeAllNetworks = wantsSystemLock(),
      .excludeLocalNetworks = wantsSystemLock(),
      .isOnDemandEnabled = killSwitch == KillSwitch::always,
  };
}

/// A tunnel that an earlier run or the system started may carry another configuration than the stored one.
void TunnelController::reconcileRunningConfig() {
  const std::optional<QString> stored = config_.textWithoutKeys();
  if (!isOn() || !profile_.value() || !stored) return;
  const QString running = StoredConfig::withoutKeys(qstr(profile_.value()->providerConfiguration.config));
  const auto inForce = ConfigSummary::parse(running);
  const auto waiting = ConfigSummary::parse(*stored);
  // Both texts must parse; otherwise summary and pending stay as they are.
  if (running == *stored || !inForce || !waiting) return;
  summary = inForce;
  pending = waiting;
}

/// Whether a start from the saved profile, as one on demand is, misses a setting.
bool TunnelController::profileIsBehind() const {
  // The comparison is built with the profile's own configuration, so only the other settings can
  // differ. A different configuration is the business of reconcileRunningConfig().
  const std::optional<Profile>& saved = profile_.value();
  return saved && *saved != profileFor(qstr(saved->providerConfiguration.config));
}

bool TunnelController::applyConfig(const QString& text, const QString& name) {
  const std::optional<ConfigSummary> next = ConfigSummary::parse(text);
  if (!next) {
    lastError = tr("The network produced an invalid tunnel config");
    return false;
  }
  if (isPreview_) return true;
  // The keys go first: if they cannot be stored, the old text and its name stay in place.
  if (const Result<> stored = config_.storeKeys(text); !stored) {
    lastError = tr("Couldn't store the tunnel config: %@", stored.error());
    return false;
  }
  // Taken before the new text is stored, because bypassValues() leaves out the DNS servers of the
  // stored configuration.
  const QStringList bypassed = bypassValues();
  reportUnsaved(config_.storeText(text, name));
  configName = name;

  if (isOn()) {
    // A learned address that has become a DNS server comes back into the tunnel before any query goes there.
    if (bypassValues() != bypassed) sendBypass();
    switchConfig(text, *next);
  } else {
    pending = std::nullopt;
    summary = next;
  }
  return true;
}

bool TunnelController::holdsConfig(const QString& text) const { return config_.load() == text; }

QCoro::Task<> TunnelController::switchConfig(QString text, ConfigSummary next) {
  const auto alive = lifetime_.watch();
  // Read once, so that the message and the saved profile agree even if the transport changes
  // during the wait.
  const TransportKind kind = transport;
  pending = next;
  const CommandReply reply = co_await changeLive(configMessage(text, kind), [&](StartParameters& saved) {
    saved.config = text.toStdString();
    saved.transport = rawValue(kind);
  });
  if (!alive) co_return;

  if (reply.ok) {
    // A still newer configuration goes on waiting.
    if (pending.value() == next) pending = std::nullopt;
    history = std::vector<ThroughputSample>();
    summary = next;
  } else if (reply.error) {
    lastError = tr("Couldn't switch the running tunnel: %@", ownWords(*reply.error));
  }
}

void TunnelController::setNames(const QString& table) {
  if (isPreview_ || table == settings_.namesTable()) return;
  reportUnsaved(settings_.storeNamesTable(table));
  if (!isOn()) return;
  changeLive(namesMessage(table), [table](StartParameters& saved) { saved.names = table.toStdString(); });
}

void TunnelController::transportChanged() {
  const TransportKind kind = transport;
  reportUnsaved(settings_.store(kind));
  if (!isOn()) return;
  changeLiveOrRestart(transportMessage(kind),
                      [kind](StartParameters& saved) { saved.transport = rawValue(kind); });
}

void TunnelController::killSwitchChanged() {
  reportUnsaved(settings_.store(killSwitch.value()));
  if (isOn()) {
    // The lock and on-demand flags are part of the profile but not of the start parameters, so no
    // live message carries them.
    pendingRestart = true;
  } else if (lockInForce && killSwitch == KillSwitch::off) {
    // The lock of a tunnel that dropped, and may never start again, must yield to "Allow internet".
    disconnect();
  }
  auditLocation();
}

// A message that could not be sent is read as an empty answer, which is not ok. The amendment runs
// after the wait: switchConfig() may capture by reference because its own frame waits too, while
// callers that do not wait capture by value.
QCoro::Task<CommandReply> TunnelController::changeLive(std::string message, Amendment amend) {
  const auto alive = lifetime_.watch();
  const Result<std::string> answer =
      co_await desktop_.vpn->sendProviderMessage(std::move(message), std::nullopt);
  const CommandReply reply = CommandReply::parse(answer.value_or(""));
  if (alive && reply.ok && profile_.value()) {
    // Otherwise a restart on demand would bring back what the change has just replaced.
    Profile profile = *profile_.value();
    amend(profile.providerConfiguration);
    saveAmended(std::move(profile));
  }
  co_return reply;
}

QCoro::Task<> TunnelController::changeLiveOrRestart(std::string message, Amendment amend) {
  const auto alive = lifetime_.watch();
  const CommandReply reply = co_await changeLive(std::move(message), std::move(amend));
  if (alive && !reply.ok) pendingRestart = true;
}

QCoro::Task<> TunnelController::saveAmended(Profile profile) {
  const auto alive = lifetime_.watch();
  // Set before the wait, so that another change accepted meanwhile builds on this one and does not
  // undo it.
  profile_ = profile;
  const Result<> saved = co_await desktop_.vpn->save(std::move(profile));
  if (alive) reportUnsaved(saved);
}

}  // namespace klv::app
