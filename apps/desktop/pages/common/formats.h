#pragma once

#include <QDateTime>
#include <optional>

// Figures and dates as the interface language writes them.

namespace klv::app {

/// In KB, MB or GB of 1,024.
QString bytes(uint64_t count);
QString rate(double bytesPerSecond);

/// "1:15" or "1:02:05"; a dash without a start.
QString duration(const std::optional<QDateTime>& since, const QDateTime& now);

/// Rounded: "43 ms".
QString milliseconds(double seconds);

/// "Jan 5, 2026"; a dash for none and for 0.
QString dateText(std::optional<uint64_t> unixTime);
/// With the time of day.
QString dateTimeText(const QDateTime& moment);
/// "5 min. ago", "in 2 days".
QString relative(const QDateTime& moment, const QDateTime& now = QDateTime::currentDateTime());

inline QString ifEmpty(const QString& text, const QString& replacement) {
  return text.isEmpty() ? replacement : text;
}

/// Those of `parts` that are not empty, with " · " between them.
QString dotted(QStringList parts);

}  // namespace klv::app
