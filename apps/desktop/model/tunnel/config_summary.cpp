/*
 * Reads a tunnel configuration as flat pairs of key and value, and takes from them the facts to
 * display and the DNS servers. `entriesOf` serves both `parse` and `dnsServers` and ignores
 * sections. When a key repeats, `parse` keeps its last value, while `dnsServers` gathers the
 * servers of every `dns` line.
 */
#include "apps/desktop/model/tunnel/config_summary.h"

#include <QRegularExpression>

#include "apps/desktop/model/tunnel/location_audit.h"
#include "core/base/ip.h"

namespace klv::app {
namespace {

/// The keys in lower case with their values, in the order of the text and whatever the section.
std::vector<std::pair<QString, QString>> entriesOf(const QString& text) {
  static const QRegularExpression lineBreak(R"([\n\x0b\f\r\x{85}\x{2028}\x{2029}])");
  // The key ends at the first equals sign and the value at a `#`, so `Key = abc= # home` gives
  // `key` and `abc=`. A line that starts with `#` doesn't match.
  static const QRegularExpression entry(R"(\A=*+([^=#]+)=([^#]+))");
  std::vector<std::pair<QString, QString>> entries;
  for (const QString& line : text.split(lineBreak)) {
    const QRegularExpressionMatch match = entry.match(line);
    if (match.hasMatch())
      entries.emplace_back(match.captured(1).trimmed().toLower(), match.captured(2).trimmed());
  }
  return entries;
}

QString firstPiece(const std::optional<QString>& text, QChar separator) {
  return text.value_or("").split(separator, Qt::SkipEmptyParts).value(0);
}

}  // namespace

std::optional<ConfigSummary> ConfigSummary::parse(const QString& text) {
  QMap<QString, std::optional<QString>> values;
  for (const auto& [key, value] : entriesOf(text)) values[key] = value;

  ConfigSummary summary{
      .address = firstPiece(values["address"], '/'),
      .endpointHost = firstPiece(values["endpoint"], ':'),
      .nodeName = values["name"].value_or("Exit node"),
      .timeZone = values["timezone"],
      .hasTLS = values["tlsendpoint"].has_value(),
      .hasObfuscation = values["h1"].has_value(),
  };
  if (summary.address.isEmpty() || summary.endpointHost.isEmpty()) return std::nullopt;
  if (const auto country = values["country"]) summary.countryCode = country->toUpper();
  if (const auto node = values["nodeaddress"]) summary.nodeAddress = node;
  return summary;
}

std::optional<QString> ConfigSummary::firstHost(const QString& address) {
  if (!Ipv4::parse(address.toStdString()) || address.endsWith(".1")) return std::nullopt;
  return address.section('.', 0, 2) + ".1";
}

QString ConfigSummary::flag() const { return countryFlag(countryCode); }

std::optional<QString> ConfigSummary::countryName() const {
  if (!countryCode) return std::nullopt;
  return LocationAudit::countryName(countryCode).remove("the ");
}

QStringList dnsServers(const QString& config) {
  QStringList servers;
  for (const auto& [key, value] : entriesOf(config)) {
    if (key == "dns") servers << QString(value).replace(',', ' ').split(' ', Qt::SkipEmptyParts);
  }
  return servers.empty() ? QStringList{"1.1.1.1"} : servers;
}

QString countryFlag(const std::optional<QString>& code) {
  if (!code || code->size() != 2) return "🌐";
  // Takes `A` (0x41) to 0x1f1e6, the first regional indicator. The sum works only for upper-case
  // letters, which is why `parse` raises the code's case.
  constexpr char32_t toRegionalIndicator = 0x1f1a5;
  const char32_t symbols[] = {code->front().unicode() + toRegionalIndicator,
                              code->back().unicode() + toRegionalIndicator};
  return QString::fromUcs4(symbols, 2);
}

}  // namespace klv::app
