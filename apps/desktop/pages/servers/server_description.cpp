#include "apps/desktop/pages/servers/server_description.h"

#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/tznames.h>

#include "apps/desktop/pages/common/environment.h"
#include "apps/desktop/pages/common/formats.h"

namespace klv::app {
namespace {

QString lastPiece(const QString& text, QChar separator) {
  const QStringList pieces = text.split(separator, Qt::SkipEmptyParts);
  return pieces.empty() ? QString() : pieces.last();
}

/// Empty in English, in which a zone's own name already spells its city, and for an unknown zone.
QString translatedCity(const QString& timeZone) {
  if (interfaceLanguage() == "en") return {};
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<icu::TimeZoneNames> names(
      icu::TimeZoneNames::createInstance(qPrintable(interfaceLanguage()), status));
  icu::UnicodeString zone, city;
  icu::TimeZone::getCanonicalID(icu::UnicodeString::fromUTF8(timeZone.toStdString()), zone, status);
  if (U_SUCCESS(status)) names->getExemplarLocationName(zone, city);
  return QString::fromUtf16(city.getBuffer(), city.length());
}

QString cityTime(const QString& timeZone) {
  const QString spelled = ifEmpty(lastPiece(timeZone, u'/').replace(u'_', u' '), timeZone);
  return tr("%@ time", ifEmpty(translatedCity(timeZone), spelled));
}

}  // namespace

QString place(const NetSummary::Node& node) {
  return node.country ? LocationAudit::countryName(node.country) : tr("another country");
}

QString whereabouts(const std::optional<QString>& country, const std::optional<QString>& timeZone,
                    const QString& unknown) {
  return dotted({country ? LocationAudit::countryName(country).remove("the ") : unknown,
                 timeZone ? cityTime(*timeZone) : QString()});
}

QString portLabel(const QString& endpoint) {
  const QString port = lastPiece(endpoint, u':');
  if (port.isEmpty()) return endpoint;
  return tr("port %@ · %@", port, port == "443" ? tr("TLS, looks like HTTPS") : "UDP");
}

std::optional<int> poolPrefix(const QString& pool) {
  const int prefix = lastPiece(pool, u'/').toInt();
  return prefix >= 8 && prefix <= 30 ? std::optional(prefix) : std::nullopt;
}

View serverHeading(Text flag, Views lines) {
  return row({text(std::move(flag)).font(Font{34}).rigid(), column(std::move(lines), 3).fill()}, 14,
             Align::start)
      .padding(0, 4);
}

}  // namespace klv::app
