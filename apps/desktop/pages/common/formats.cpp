/*
 * Turns sizes, rates, spans and moments into short text. userLocale picks one locale, which Qt
 * uses for the figures in byte counts and ICU for dates and relative times, so the two agree.
 * Nothing is kept between calls, and functions that measure against the present take it as an
 * argument.
 */
#include "apps/desktop/pages/common/formats.h"

#include <QLocale>
#include <cmath>

#include <unicode/datefmt.h>
#include <unicode/reldatefmt.h>

#include "apps/desktop/support/localization.h"

namespace klv::app {
namespace {

constexpr QStringView dash = u"—";

/// The desktop's, where that speaks the interface language, since it also knows the region's habits.
QLocale userLocale() {
  const QLocale ofLanguage(interfaceLanguage());
  // By name: the system's own locale writes figures as LC_NUMERIC does, whatever the language.
  const QLocale ofDesktop(QLocale::system().name());
  // An English interface on a British desktop gets British habits. On a German desktop it gets
  // those of plain English.
  return ofDesktop.language() == ofLanguage.language() ? ofDesktop : ofLanguage;
}

icu::Locale icuLocale() { return {qPrintable(userLocale().name())}; }

QString fromIcu(const icu::UnicodeString& text) {
  return QString::fromUtf16(text.getBuffer(), text.length());
}

// With kNone as the time style, only the date is written. The text is empty if ICU cannot create
// the format.
QString formatMoment(const QDateTime& moment, icu::DateFormat::EStyle time) {
  const std::unique_ptr<icu::DateFormat> format(
      icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, time, icuLocale()));
  icu::UnicodeString text;
  if (format) format->format(static_cast<UDate>(moment.toMSecsSinceEpoch()), text);
  return fromIcu(text);
}

}  // namespace

QString bytes(uint64_t count) {
  const double kilobytes = static_cast<double>(count) / 1024;
  const auto number = [](double value, int decimals) { return userLocale().toString(value, 'f', decimals); };
  // The limits sit where rounding would reach 1,024. One byte short of a megabyte is 1023.999 KB,
  // which would print as 1,024 KB, so it moves on and reads "1.0 MB". The 1023.95 below does the
  // same for one decimal.
  if (kilobytes < 1023.5) return tr("%@ KB", number(kilobytes, 0));
  if (kilobytes / 1024 < 1023.95) return tr("%@ MB", number(kilobytes / 1024, 1));
  return tr("%@ GB", number(kilobytes / 1024 / 1024, 2));
}

QString rate(double bytesPerSecond) {
  // NaN fails the comparison and so counts as 0, like a negative rate. The cap keeps the cast
  // within uint64_t, since converting a larger double is undefined.
  return tr("%@/s", bytes(bytesPerSecond > 0 ? static_cast<uint64_t>(std::min(bytesPerSecond, 1e18)) : 0));
}

QString duration(const std::optional<QDateTime>& since, const QDateTime& now) {
  if (!since) return dash.toString();
  // A start that lies after `now`, as when the clock was set back, counts as 0.
  const qint64 seconds = std::max<qint64>(0, since->msecsTo(now) / 1000);
  if (seconds < 3600) return QString::asprintf("%lld:%02lld", seconds / 60, seconds % 60);
  // Hours do not roll over into days: 90,000 seconds read "25:00:00".
  return QString::asprintf("%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

QString milliseconds(double seconds) { return tr("%@ ms", std::llround(seconds * 1000)); }

QString dateText(std::optional<uint64_t> unixTime) {
  if (unixTime.value_or(0) == 0) return dash.toString();
  constexpr uint64_t endOfYear9999 = 253402214400;
  // The cap is the start of December 31, 9999 in UTC, which leaves room for time zones ahead of it
  // to stay in that year. It also keeps huge values from turning negative in the cast.
  const auto seconds = static_cast<qint64>(std::min(*unixTime, endOfYear9999));
  return formatMoment(QDateTime::fromSecsSinceEpoch(seconds), icu::DateFormat::kNone);
}

QString dateTimeText(const QDateTime& moment) { return formatMoment(moment, icu::DateFormat::kShort); }

QString relative(const QDateTime& moment, const QDateTime& now) {
  struct Unit {
    URelativeDateTimeUnit name;
    qint64 seconds;
  };
  constexpr qint64 day = 86400;
  // Ordered from the largest, as the search takes the first unit that fits. Months count 30 days
  // and years 365, so 364 days ahead come out as 12 months.
  static constexpr Unit units[] = {{UDAT_REL_UNIT_YEAR, 365 * day}, {UDAT_REL_UNIT_MONTH, 30 * day},
                                   {UDAT_REL_UNIT_WEEK, 7 * day},   {UDAT_REL_UNIT_DAY, day},
                                   {UDAT_REL_UNIT_HOUR, 3600},      {UDAT_REL_UNIT_MINUTE, 60},
                                   {UDAT_REL_UNIT_SECOND, 1}};
  const qint64 ahead = now.secsTo(moment);
  // The search stops short of the last unit, so seconds are what is left when nothing larger fits,
  // and the result can be dereferenced even for 0.
  const Unit unit = *std::find_if(std::begin(units), std::end(units) - 1,
                                  [&](Unit one) { return std::abs(ahead) >= one.seconds; });
  UErrorCode status = U_ZERO_ERROR;
  const icu::RelativeDateTimeFormatter formatter(icuLocale(), nullptr, UDAT_STYLE_SHORT,
                                                 UDISPCTX_CAPITALIZATION_NONE, status);
  icu::UnicodeString text;
  // A negative zero reads as the past.
  const auto wholeUnits = ahead / unit.seconds;
  formatter.formatNumeric(ahead == 0 ? -0.0 : static_cast<double>(wholeUnits), unit.name, text, status);
  return fromIcu(text);
}

QString dotted(QStringList parts) {
  // Qt treats a null string and an empty one as equal, so this removes both.
  parts.removeAll(QString());
  return parts.join(" · ");
}

}  // namespace klv::app
