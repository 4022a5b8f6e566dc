#pragma once

#include <mutex>
#include <thread>

namespace klv::platform {

/// For two busy threads that each hold it for some microseconds. The one that comes second stays awake for
/// that long: putting it to sleep and waking it would cost both of them more.
class BriefMutex {
 public:
  void lock() {
    for (int attempt = 0; attempt < maxAttempts; ++attempt) {
      if (mutex_.try_lock()) return;
      std::this_thread::yield();
    }
    mutex_.lock();
  }
  void unlock() { mutex_.unlock(); }

 private:
  static constexpr int maxAttempts = 200;

  std::mutex mutex_;
};

}  // namespace klv::platform
