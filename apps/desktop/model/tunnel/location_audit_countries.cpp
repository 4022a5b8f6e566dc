/*
 * Turns country codes into names in the interface language and picks a time zone for a country.
 * Names come from ICU, except that English gets an article where one is usual and Russian has a
 * few everyday names of its own. Zones come from the system's zone.tab, parsed at the first call
 * and then kept for the life of the process; the choice of a zone searches that table unless the
 * caller passes another.
 */
#include <QHash>

#include <unicode/uloc.h>

#include "apps/desktop/model/tunnel/location_audit.h"
#include "apps/desktop/support/localization.h"
#include "core/base/files.h"

namespace klv::app::LocationAudit {
namespace {

/// The code itself when it has no name.
QString regionName(const QString& code, const QString& language) {
  char16_t name[128];
  UErrorCode status = U_ZERO_ERROR;
  // The "und_" prefix builds a locale with no language, so ICU takes the code as a region:
  // "und_NL" gives "Netherlands" in English. A name too long for the buffer is reported as an
  // error, and the code is returned instead.
  const int32_t length = uloc_getDisplayCountry(
      ("und_" + code).toUtf8().constData(), language.toUtf8().constData(), name, std::size(name), &status);
  return U_SUCCESS(status) && length > 0 ? QString::fromUtf16(name, length) : code;
}

QString withEnglishArticle(const QString& name) {
  static const QStringList others{"Netherlands", "Philippines", "Czechia", "Bahamas", "Gambia"};
  return name.startsWith("United ") || others.contains(name) ? "the " + name : name;
}

/// Where a country has several zones, or one under a name that few would look for.
QString mainZone(const QString& country) {
  static const QHash<QString, QString> zones{
      {"US", "America/New_York"},  {"CA", "America/Toronto"},
      {"RU", "Europe/Moscow"},     {"AU", "Australia/Sydney"},
      {"BR", "America/Sao_Paulo"}, {"MX", "America/Mexico_City"},
      {"KZ", "Asia/Almaty"},       {"ID", "Asia/Jakarta"},
      {"CN", "Asia/Shanghai"},     {"DE", "Europe/Berlin"},
      {"ES", "Europe/Madrid"},     {"PT", "Europe/Lisbon"},
      {"CL", "America/Santiago"},  {"AR", "America/Argentina/Buenos_Aires"},
      {"UA", "Europe/Kyiv"},       {"GB", "Europe/London"},
      {"NZ", "Pacific/Auckland"},  {"MY", "Asia/Kuala_Lumpur"},
      {"CD", "Africa/Kinshasa"},   {"MN", "Asia/Ulaanbaatar"},
      {"EC", "America/Guayaquil"}, {"FR", "Europe/Paris"},
      {"NL", "Europe/Amsterdam"},
  };
  // An unlisted country gives an empty string, which `targetZone` then does not find among the
  // country's zones.
  return zones.value(country);
}

}  // namespace

const Zones& zoneCountries() {
  static const Zones table = [] {
    Zones zones;
    for (const QString& line : qstr(read_text("/usr/share/zoneinfo/zone.tab").value_or("")).split('\n')) {
      const QStringList fields = line.split('\t', Qt::SkipEmptyParts);
      // The third field is the zone and the first its country, so the row for Amsterdam is stored
      // as "Europe/Amsterdam" to "NL". Comment lines and the empty piece after the last line break
      // are passed over.
      if (!line.startsWith('#') && fields.size() >= 3) zones[fields[2]] = fields[0];
    }
    return zones;
  }();
  return table;
}

QString countryName(const std::optional<QString>& code) {
  static const QHash<QString, QString> everydayRussian{
      {"US", "США"}, {"GB", "Великобритания"}, {"AE", "ОАЭ"}, {"KR", "Южная Корея"}};

  if (!code) return tr("another country");
  const QString language = interfaceLanguage();
  if (language == "en") return withEnglishArticle(regionName(*code, "en_US"));
  if (language == "ru" && everydayRussian.contains(*code)) return everydayRussian[*code];
  return regionName(*code, language);
}

std::optional<QString> targetZone(const QString& country, const std::optional<QString>& preferred,
                                  const Zones& zones) {
  // The map is sorted by zone name, so this list is too, and the fallback to its first entry gives
  // the same zone each time.
  const QStringList inCountry = zones.keys(country);
  if (inCountry.empty()) return std::nullopt;
  if (preferred && inCountry.contains(*preferred)) return preferred;
  // The main zone counts only if the table has it under that very name. A table that still lists
  // Europe/Kiev does not match Europe/Kyiv, and the first zone of UA is taken.
  if (inCountry.contains(mainZone(country))) return mainZone(country);
  return inCountry.first();
}

}  // namespace klv::app::LocationAudit
