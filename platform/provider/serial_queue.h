#pragma once

#include <chrono>
#include <functional>

namespace klv::platform {

/// Runs work one piece at a time, in order. Any thread may add to it; what is still waiting when the queue
/// ends never runs.
class SerialQueue {
 public:
  using Work = std::move_only_function<void()>;

  virtual ~SerialQueue() = default;

  virtual void async(Work work) = 0;
  virtual void asyncAfter(std::chrono::milliseconds delay, Work work) = 0;
  /// Returns when the work has run. Not for the queue's own thread.
  virtual void sync(Work work) = 0;
};

}  // namespace klv::platform
