/*
 * Compares what the machine reveals about its whereabouts with the country where the tunnel exits,
 * and gives each signal a verdict, a sentence and often a fix. `run` builds the rows in a set
 * order: a small function judges each signal, and `run` adds its id and title. `problems` and
 * `settingProblems` then thin out those rows. No state is kept between calls, as the settings and
 * the tunnel's condition come in as arguments.
 */
#include "apps/desktop/model/tunnel/location_audit.h"

#include <set>

#include "apps/desktop/support/localization.h"
#include "platform/desktop/system_settings.h"

namespace klv::app {

SystemSignals SystemSignals::from(const platform::RegionalSettings& settings) {
  // Filled by position, so the order must follow the members of `SystemSignals`.
  return {settings.timeZone, settings.autoTimeZone, regionCode(settings.locale), settings.languages,
          settings.locationServices};
}

std::optional<QString> SystemSignals::regionCode(const QString& identifier) {
  // An explicit region override beats the locale's own country: `en_US@rg=dezzzz` gives `DE`.
  if (identifier.contains("rg=")) return identifier.section("rg=", 1).left(2).toUpper();
  const QStringList pieces = identifier.section('@', 0, 0).replace('-', '_').split('_', Qt::SkipEmptyParts);
  if (pieces.size() < 2) return std::nullopt;
  // The last piece is taken, so `zh_Hans_CN` gives `CN`. A tag with only a script, such as
  // `zh-Hans`, gives `HANS`, and callers that need a country must check the length.
  return pieces.last().toUpper();
}

namespace LocationAudit {
namespace {

/// A row without its name.
struct Finding {
  SignalStatus status;
  QString detail;
  std::optional<SignalFix> fix;
};

using enum SignalStatus;

Finding ipAddress(const TunnelSignals& tunnel, const QString& exit) {
  if (!tunnel.connected) return {fail, tr("Off: sites see your real IP.")};
  // Only this mode earns `ok`; the other two share the warning below.
  if (tunnel.killSwitch == KillSwitch::always) {
    return {ok, tr("Exits in %@ via %@. DNS and IPv6 are covered.", countryName(exit), tunnel.nodeName)};
  }
  return {warn,
          tr("Exits in %@. A drop or wake from sleep can show your real IP once — that is enough for a "
             "service to "
             "remember it.",
             countryName(exit)),
          SignalFix{SignalFix::killSwitchAlways}};
}

Finding bypassed(const QStringList& names) {
  return {fail,
          tr("%@ go outside the VPN, so the services they use see your real location.", names.join(", ")),
          SignalFix{SignalFix::openBypass}};
}

Finding timeZone(const SystemSignals& system, const QString& exit, const std::optional<QString>& exitZone,
                 const Zones& zones) {
  const QString& zone = system.timeZone;
  const auto country = zones.contains(zone) ? std::optional(zones[zone]) : std::nullopt;
  std::optional<SignalFix> fix;
  // The fix is worked out before the verdict because both the failure and the warning carry it. It
  // stays empty when there is no target zone.
  if (const auto target = targetZone(exit, exitZone, zones)) fix = SignalFix{SignalFix::setTimeZone, *target};

  // A zone missing from `zones` has no country, which differs from any exit and so fails too.
  if (country != exit)
    return {fail, tr("%@ is in %@. Every site can read it.", zone, countryName(country)), fix};
  // The zone is right at this point, so the warning is about it changing back, and it takes both
  // settings to bring that about.
  if (system.autoTimeZone && system.locationServices) {
    return {warn,
            tr("%@ matches, but your desktop sets it from your location and will switch it back.", zone),
            fix};
  }
  return {ok, tr("%@ matches %@.", zone, countryName(exit))};
}

Finding region(const std::optional<QString>& code, const QString& exit) {
  // No region at all passes, as it points to no other country.
  if (!code || *code == exit) return {ok, tr("Matches %@.", countryName(exit))};
  return {fail, tr("Set to %@.", countryName(code)), SignalFix{SignalFix::openLanguageRegion}};
}

Finding languages(const QStringList& tags, const QString& exit) {
  QStringList offending;
  // A set, so that two tags of one country name it once, in the order of the codes.
  std::set<QString> codes;
  for (const QString& tag : tags) {
    const auto code = SystemSignals::regionCode(tag);
    // With the exit `DE`, the tags `de-DE`, `fr` and `zh-Hans` are passed over, while `en-US`
    // offends.
    if (!code || code->size() != 2 || *code == exit) continue;
    offending << tag;
    codes.insert(*code);
  }
  if (offending.empty()) return {ok, tags.join(", ")};

  QStringList countries;
  for (const QString& code : codes) countries << countryName(code);
  return {fail,
          tr("%@ points to %@; browsers send it to every site. Chrome keeps its own list in Settings → "
             "Languages.",
             offending.join(", "), countries.join(", ")),
          SignalFix{SignalFix::openLanguageRegion}};
}

Finding preciseLocation(bool locationServices) {
  if (!locationServices) return {ok, tr("Location Services are off.")};
  return {warn,
          tr("Location Services are on: a browser you allowed can find you by Wi-Fi. Turn them off for "
             "browsers."),
          SignalFix{SignalFix::openLocationPrivacy}};
}

// Takes no input: the row is a reminder, the same whatever the machine's settings are.
Finding accounts() {
  return {
      info,
      tr("Saved home and work places, the country set in your accounts, your phone number and payments also "
         "tell services where you are."),
      SignalFix{SignalFix::openGoogleCountry}};
}

}  // namespace

std::vector<LocationSignal> run(const SystemSignals& system, const TunnelSignals& tunnel,
                                const QString& exitCountry, const std::optional<QString>& exitTimeZone,
                                const Zones& zones) {
  std::vector<LocationSignal> rows;
  const auto add = [&](const char* id, const QString& title, const Finding& finding) {
    rows.push_back({id, title, finding.detail, finding.status, finding.fix});
  };
  add("tunnel", tr("IP address"), ipAddress(tunnel, exitCountry));
  // This row exists only when there is something to name, so callers should find rows by id and
  // not by position.
  if (!tunnel.bypassedGoogle.empty())
    add("bypass", tr("Apps outside the VPN"), bypassed(tunnel.bypassedGoogle));
  add("timezone", tr("Time zone"), timeZone(system, exitCountry, exitTimeZone, zones));
  add("region", tr("Region"), region(system.region, exitCountry));
  add("languages", tr("Languages"), languages(system.languages, exitCountry));
  add("location", tr("Precise location"), preciseLocation(system.locationServices));
  add("google", tr("Your online accounts"), accounts());
  return rows;
}

std::vector<LocationSignal> problems(std::vector<LocationSignal> rows) {
  // Relies on the order of `SignalStatus`: whatever ranks below `warn` is dropped.
  std::erase_if(rows, [](const LocationSignal& row) { return row.status < warn; });
  return rows;
}

std::vector<LocationSignal> settingProblems(std::vector<LocationSignal> rows) {
  // The id must match the one given in `run`. The `bypass` row isn't removed here and so stays
  // among the problems.
  std::erase_if(rows, [](const LocationSignal& row) { return row.id == "tunnel"; });
  return problems(std::move(rows));
}

}  // namespace LocationAudit
}  // namespace klv::app
