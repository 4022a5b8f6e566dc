/*
 * Supplies the real clock: steady time for measuring, UTC for showing, and timers that are Qt
 * timers owned by the alarm handed out.
 */
#include "apps/desktop/support/clock.h"

#include <QTimer>

namespace klv::inline support {
namespace {

class SystemClock : public Clock {
  struct QtAlarm : Alarm {
    QTimer timer;
  };

  Instant now() const override { return std::chrono::steady_clock::now(); }
  QDateTime date() const override { return QDateTime::currentDateTimeUtc(); }

  Timer schedule(std::chrono::milliseconds delay, bool repeats, std::function<void()> action) override {
    auto alarm = std::make_unique<QtAlarm>();
    alarm->timer.setSingleShot(!repeats);
    alarm->timer.setTimerType(Qt::PreciseTimer);
    alarm->timer.callOnTimeout(std::move(action));
    alarm->timer.start(delay);
    // Whoever drops the alarm destroys the QTimer in it, and that stops it.
    return alarm;
  }
};

}  // namespace

Clock& systemClock() {
  static SystemClock clock;
  return clock;
}

}  // namespace klv::inline support
