#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace klv::agent {

/// Wakes one background task. A wake-up that comes while the task is busy is kept for its next wait.
class Wakeup {
 public:
  void notify() {
    const std::lock_guard lock(mutex_);
    pending_ = true;
    changed_.notify_one();
  }

  /// False if `limit` passed, or `stop` was requested, without a wake-up.
  bool wait_for(std::chrono::milliseconds limit, std::stop_token stop) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, stop, limit, [this] { return pending_; });
    return std::exchange(pending_, false);
  }

 private:
  std::mutex mutex_;
  std::condition_variable_any changed_;
  bool pending_ = false;
};

/// Sleeps, unless `stop` is requested.
inline void pause_for(std::chrono::milliseconds duration, std::stop_token stop) {
  Wakeup().wait_for(duration, std::move(stop));
}

}  // namespace klv::agent
