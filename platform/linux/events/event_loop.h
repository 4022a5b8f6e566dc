#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "core/base/result.h"
#include "core/base/unique_fd.h"
#include "core/base/wakefulness.h"
#include "platform/provider/serial_queue.h"

namespace klv::platform {

/// A serial queue that also watches descriptors. It sleeps until there is something to do.
class EventLoop final : public SerialQueue {
 public:
  /// While it lives, its handler runs whenever the descriptor is readable or has failed. It goes before the
  /// descriptor is closed, on the loop's thread; the handler itself may end it.
  class Watch {
   public:
    Watch(EventLoop& loop, int fd, std::function<void()> handler);
    Watch(const Watch&) = delete;
    ~Watch();

    /// Whether the handler also runs while the descriptor is writable. Any one thread at a time may say.
    void wantWritable(bool wanted);

   private:
    EventLoop& loop_;
    int fd_;
    bool wantsWritable_ = false;
  };

  /// Work that is due later, unless it is cancelled or replaced or the timer goes. For the loop's thread.
  class Timer {
   public:
    explicit Timer(EventLoop& loop) : loop_(loop) {}

    void start(std::chrono::milliseconds delay, Work work);
    void cancel() { pending_.reset(); }
    bool isPending() const { return pending_ && *pending_; }

   private:
    EventLoop& loop_;
    std::shared_ptr<Work> pending_;
  };

  static Result<std::unique_ptr<EventLoop>> make();

  /// Works on the calling thread until `quit`.
  void run();
  /// From any thread. Work that was queued before still runs.
  void quit();

  /// From any thread: whether the loop's thread sleeps until its descriptors or its work wake it.
  bool isAsleep() const { return wakefulness_.asleep(); }
  /// From any thread: for this long, the loop keeps looking at its descriptors rather than sleeping, so that
  /// what comes finds it awake. It wakes the loop if it sleeps.
  void stayAwakeFor(std::chrono::microseconds time);
  /// From the loop's thread: it may sleep again.
  void maySleep() { wakefulness_.end(); }

  void async(Work work) override { asyncAfter({}, std::move(work)); }
  void asyncAfter(std::chrono::milliseconds delay, Work work) override;
  void sync(Work work) override;

 private:
  using Clock = std::chrono::steady_clock;

  EventLoop(UniqueFd poller, UniqueFd wakeUp);

  Work takeDue(Clock::time_point now);
  int millisecondsToSleep();

  UniqueFd poller_;
  UniqueFd wakeUp_;
  std::map<int, std::shared_ptr<std::function<void()>>> handlers_;
  Watch wakeUpWatch_;
  bool quitting_ = false;
  Wakefulness wakefulness_;

  std::mutex mutex_;
  std::multimap<Clock::time_point, Work> queued_;
};

}  // namespace klv::platform
