/*
 * Compares what the system's regional settings and the bypassed traffic give away with the country
 * of the tunnel's exit. auditLocation() replaces locationSignals, the problem lists are derived
 * from it, and apply() carries out one fix and audits again. The check page is opened only after
 * the node has accepted a connection on its port.
 */
#include <QUrl>

#include "apps/desktop/model/tunnel/node_probe.h"
#include "apps/desktop/model/tunnel/tunnel_controller.h"
#include "apps/desktop/support/background.h"
#include "apps/desktop/support/localization.h"
#include "platform/desktop/system_settings.h"

namespace klv::app {
namespace {

constexpr uint16_t checkPagePort = 80;

}  // namespace

void TunnelController::auditLocation(const std::optional<SystemSignals>& system) {
  // A preview audits signals handed to it, and leaves the real settings of the computer unread.
  if (isPreview_ && !system) return;
  const std::optional<ConfigSummary>& exit = summary.value();
  // Without an exit country there is nothing to compare with, and signals from an earlier
  // configuration must not linger.
  if (!exit || !exit->countryCode) {
    locationSignals = std::vector<LocationSignal>();
    return;
  }

  TunnelSignals tunnel{.connected = isConnected(), .killSwitch = killSwitch, .nodeName = exit->nodeName};
  for (const BypassRule& rule : bypass.value()) {
    if (rule.revealsToGoogle()) tunnel.bypassedGoogle << rule.value;
  }
  for (const DirectApp& app : directApps.value()) {
    if (app.revealsToGoogle()) tunnel.bypassedGoogle << displayName(app);
  }
  locationSignals = LocationAudit::run(system ? *system : SystemSignals::from(desktop_.settings->regional()),
                                       tunnel, *exit->countryCode, exit->timeZone);
}

std::vector<LocationSignal> TunnelController::locationProblems() const {
  return LocationAudit::problems(locationSignals);
}

std::vector<LocationSignal> TunnelController::locationSettingProblems() const {
  return LocationAudit::settingProblems(locationSignals);
}

bool TunnelController::canApply(const SignalFix& fix) const {
  using platform::SettingsPane;
  switch (fix.kind) {
    case SignalFix::openLanguageRegion: return desktop_.settings->canOpen(SettingsPane::languageAndRegion);
    case SignalFix::openLocationPrivacy: return desktop_.settings->canOpen(SettingsPane::locationPrivacy);
    // The other fixes need no settings pane, so there is nothing to ask the system.
    default: return true;
  }
}

std::optional<QString> TunnelController::checkPageUrl() const {
  const auto node = summary.value().and_then(&ConfigSummary::nodeAddress);
  if (!isConnected() || !node) return std::nullopt;
  const QString url = "http://" + *node + '/';
  // The address comes from the configuration, so one that does not form a strictly valid URL
  // counts as no page.
  return QUrl(url, QUrl::StrictMode).isValid() ? std::optional(url) : std::nullopt;
}

QCoro::Task<bool> TunnelController::openCheckPage() {
  const auto url = checkPageUrl();
  if (!url) co_return false;
  const auto alive = lifetime_.watch();
  // A URL above implies a summary with an address. The address is copied, because the summary may
  // change while the background work runs.
  const bool served = co_await inBackground(
      [node = *summary.value()->nodeAddress] { return NodeProbe::acceptsConnections(node, checkPagePort); });
  if (!alive) co_return false;
  // The tunnel may have moved to another node meanwhile, which has not been asked.
  if (served && checkPageUrl() == url) desktop_.settings->openUrl(*url);
  // Tells whether the node that was asked answered, even if the tunnel has moved on and the page
  // stayed closed.
  co_return served;
}

QCoro::Task<> TunnelController::apply(SignalFix fix) {
  using platform::SettingsPane;
  const auto alive = lifetime_.watch();
  platform::SystemSettings& system = *desktop_.settings;
  switch (fix.kind) {
    case SignalFix::setTimeZone: co_await setTimeZone(fix.zone); break;
    case SignalFix::killSwitchAlways: killSwitch = KillSwitch::always; break;
    case SignalFix::openLanguageRegion: system.open(SettingsPane::languageAndRegion); break;
    case SignalFix::openLocationPrivacy: system.open(SettingsPane::locationPrivacy); break;
    case SignalFix::openGoogleCountry: system.openUrl("https://policies.google.com/terms"); break;
    case SignalFix::openBypass: openBypassPage.post(); break;
  }
  // Runs after a failed fix too, so the list follows the actual settings and not the attempt.
  if (alive) auditLocation();
}

QCoro::Task<> TunnelController::setTimeZone(QString zone) {
  // The zone can come from another person's node, and goes to a service that runs as root.
  if (!LocationAudit::zoneCountries().contains(zone)) co_return;
  const auto alive = lifetime_.watch();
  const Result<> set = co_await desktop_.settings->setTimeZone(zone);
  // A canceled change is no failure and leaves lastError alone.
  if (alive && !set && !set.error().is(std::errc::operation_canceled)) {
    lastError = tr("Couldn't change the time zone: %@", set.error());
  }
}

}  // namespace klv::app
