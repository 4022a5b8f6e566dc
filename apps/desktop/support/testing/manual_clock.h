#pragma once

#include <list>

#include "apps/desktop/support/clock.h"

namespace klv::testing {

/// Stands still at 2026-03-01T09:00:00Z until it is moved. It must outlive its timers.
class ManualClock : public Clock {
 public:
  Instant now() const override { return now_; }
  QDateTime date() const override;

  /// Fires the timers that fall due, each at its own time and in that order.
  void advance(std::chrono::milliseconds span);

  size_t runningTimers() const { return waiting_.size(); }

 private:
  struct Entry;
  Timer schedule(std::chrono::milliseconds delay, bool repeats, std::function<void()> action) override;

  Instant now_;
  std::list<Entry*> waiting_;
};

}  // namespace klv::testing
