/*
 * Compares each formatter's output with the exact text expected, mostly at values where the unit,
 * the rounding or the fallback changes.
 */
#include "apps/desktop/pages/common/formats.h"

#include <cmath>

#include "apps/desktop/support/testing/qt.h"

namespace klv::app {
namespace {

TEST(Formats, WritesFiguresAtTheEdgesOfTheirUnits) {
  // A fixed present keeps the spans the same on every run. The date case falls at 10:46 UTC, so it
  // is January 15 in nearly every time zone.
  const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000);
  const std::pair<QString, QString> cases[] = {
      {bytes(0), "0 KB"},
      {bytes((1 << 20) - 1), "1.0 MB"},
      {bytes(uint64_t{2048} << 30), "2,048.00 GB"},
      {rate(-10), "0 KB/s"},
      {rate(NAN), "0 KB/s"},
      {rate(1'840'000), "1.8 MB/s"},
      {duration(std::nullopt, now), "—"},
      {duration(now.addSecs(1), now), "0:00"},
      {duration(now.addSecs(-3599), now), "59:59"},
      {duration(now.addSecs(-90'000), now), "25:00:00"},
      {milliseconds(0.0425), "43 ms"},
      {dateText(0), "—"},
      {dateText(1'800'010'000), "Jan 15, 2027"},
      {relative(now.addSecs(-330), now), "5 min. ago"},
      {relative(now, now), "0 sec. ago"},
      {relative(now.addDays(2), now), "in 2 days"},
  };
  for (const auto& [written, expected] : cases) EXPECT_EQ(written, expected);
}

}  // namespace
}  // namespace klv::app
