/*
 * Time moves only inside `advance`, so a test decides when each timer fires. `schedule` hands out
 * an entry that lists itself in `waiting_` and leaves it on destruction, so dropping a timer
 * cancels it.
 */
#include "apps/desktop/support/testing/manual_clock.h"

#include <algorithm>

namespace klv::testing {

struct ManualClock::Entry : Alarm {
  explicit Entry(ManualClock& owner) : clock(owner) { clock.waiting_.push_back(this); }
  ~Entry() override { clock.waiting_.remove(this); }

  ManualClock& clock;
  Instant due;
  std::optional<std::chrono::milliseconds> interval;
  std::function<void()> action;
};

QDateTime ManualClock::date() const {
  return QDateTime({2026, 3, 1}, {9, 0}, Qt::UTC).addMSecs(now_.time_since_epoch() / 1ms);
}

void ManualClock::advance(std::chrono::milliseconds span) {
  const Instant end = now_ + span;
  while (true) {
    // Searched afresh each round, because an action may add or drop timers. A 10 ms repeating
    // timer advanced by 25 ms fires at 10 and 20, and the clock ends at 25.
    const auto first = std::ranges::min_element(waiting_, {}, &Entry::due);
    if (first == waiting_.end() || (*first)->due > end) break;
    Entry& entry = **first;
    now_ = entry.due;
    if (entry.interval) {
      entry.due += *entry.interval;
    } else {
      waiting_.erase(first);
    }
    // A copy, because the action may drop its own timer.
    const std::function<void()> action = entry.action;
    action();
  }
  now_ = end;
}

Timer ManualClock::schedule(std::chrono::milliseconds delay, bool repeats, std::function<void()> action) {
  auto entry = std::make_unique<Entry>(*this);
  entry->due = now_ + delay;
  if (repeats) entry->interval = delay;
  entry->action = std::move(action);
  return entry;
}

}  // namespace klv::testing
