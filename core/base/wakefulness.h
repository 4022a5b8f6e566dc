#pragma once

#include <atomic>
#include <chrono>

namespace klv {

/// Lets other threads ask one that waits to stay awake for a while, so that what it waits for finds it
/// awake: it then only looks, and does not sleep.
class Wakefulness {
 public:
  using Clock = std::chrono::steady_clock;

  /// From any thread. Gives whether the waiting thread sleeps, and so has to be woken to see this.
  bool stay_awake_until(Clock::time_point time) {
    const Clock::rep until = time.time_since_epoch().count();
    Clock::rep was = until_.load();
    while (was < until && !until_.compare_exchange_weak(was, until)) {
    }
    return asleep_.load();
  }

  /// From the waiting thread, before it waits: whether it may sleep. If so, it counts as asleep until `woke`.
  bool may_sleep(Clock::time_point now) {
    const Clock::rep at = now.time_since_epoch().count();
    if (at < until_.load()) return false;
    asleep_.store(true);
    // Whoever asks either finds it asleep, or is seen here.
    if (at >= until_.load()) return true;
    asleep_.store(false);
    return false;
  }
  void woke() { asleep_.store(false); }

  /// From the waiting thread: what it stayed awake for has come.
  void end() { until_.store(0); }

  /// From any thread.
  bool asleep() const { return asleep_.load(); }

 private:
  std::atomic<Clock::rep> until_ = 0;
  std::atomic<bool> asleep_ = false;
};

}  // namespace klv
