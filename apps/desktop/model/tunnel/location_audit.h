#pragma once

#include <QMap>
#include <QStringList>
#include <vector>

#include "apps/desktop/model/tunnel/kill_switch.h"
#include "apps/desktop/model/tunnel/location_signal.h"

namespace klv::platform {
struct RegionalSettings;
}

namespace klv::app {

/// What this machine's settings reveal.
struct SystemSignals {
  QString timeZone;
  bool autoTimeZone = false;
  std::optional<QString> region;
  QStringList languages;
  bool locationServices = false;

  static SystemSignals from(const platform::RegionalSettings& settings);

  /// The upper-case region of a locale identifier or language tag: "US" for "en_US".
  static std::optional<QString> regionCode(const QString& identifier);

  bool operator==(const SystemSignals&) const = default;
};

struct TunnelSignals {
  bool connected = false;
  KillSwitch killSwitch = KillSwitch::whileConnected;
  QString nodeName;
  /// The rules and applications that reach Google outside the tunnel.
  QStringList bypassedGoogle;

  bool operator==(const TunnelSignals&) const = default;
};

/// What, besides the IP address, still tells a site that the user is not in the exit's country.
namespace LocationAudit {

/// Country codes by time zone.
using Zones = QMap<QString, QString>;

/// The system's table, read once; empty when it cannot be read.
const Zones& zoneCountries();

/// As it stands inside a sentence, in the interface language: "the Netherlands".
QString countryName(const std::optional<QString>& code);

/// The zone that fits `country`: the preferred one if it lies there, else its main one, else its first.
std::optional<QString> targetZone(const QString& country, const std::optional<QString>& preferred,
                                  const Zones& zones = zoneCountries());

std::vector<LocationSignal> run(const SystemSignals& system, const TunnelSignals& tunnel,
                                const QString& exitCountry, const std::optional<QString>& exitTimeZone,
                                const Zones& zones = zoneCountries());

/// The rows that warn or fail.
std::vector<LocationSignal> problems(std::vector<LocationSignal> rows);
/// Those of them that a setting causes, rather than the tunnel's own state.
std::vector<LocationSignal> settingProblems(std::vector<LocationSignal> rows);

}  // namespace LocationAudit
}  // namespace klv::app
