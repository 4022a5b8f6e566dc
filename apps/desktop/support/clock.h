#pragma once

#include <QDateTime>
#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>

namespace klv::inline support {

using namespace std::chrono_literals;

using Instant = std::chrono::steady_clock::time_point;
using Seconds = std::chrono::duration<double>;

/// Time and timers of the main thread. Whatever waits takes a clock, so that a test can move time on.
class Clock {
 public:
  struct Alarm {
    virtual ~Alarm() = default;
  };
  /// Dropping or replacing it cancels the timer. Its own action may do that.
  using Timer = std::unique_ptr<Alarm>;

  virtual ~Clock() = default;

  /// For measuring. It never jumps, and stands still while the machine sleeps.
  virtual Instant now() const = 0;
  /// For showing.
  virtual QDateTime date() const = 0;

  [[nodiscard]] Timer after(std::chrono::milliseconds delay, std::function<void()> action) {
    return schedule(delay, false, std::move(action));
  }
  [[nodiscard]] Timer every(std::chrono::milliseconds interval, std::function<void()> action) {
    return schedule(interval, true, std::move(action));
  }

 private:
  virtual Timer schedule(std::chrono::milliseconds delay, bool repeats, std::function<void()> action) = 0;
};

using Timer = Clock::Timer;

Clock& systemClock();

/// `co_await Pause{clock, 2s}` goes on in the main thread's event loop once `clock` says that the time is up.
struct Pause {
  Clock& clock;
  std::chrono::milliseconds delay;
  Timer timer{};

  bool await_ready() const { return false; }
  void await_suspend(std::coroutine_handle<> waiting) {
    timer = clock.after(delay, [waiting] { waiting.resume(); });
  }
  void await_resume() const {}
};

}  // namespace klv::inline support
