#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace klv::agent {

/// How much of something all connections hold between them.
class Gauge {
 public:
  /// One holder's part, given back when it goes.
  class Claim {
   public:
    explicit Claim(Gauge& gauge) : gauge_(gauge) {}
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;
    ~Claim() { set(0); }

    /// Returns the new total of all claims.
    size_t set(size_t amount) {
      const std::lock_guard lock(gauge_.mutex_);
      gauge_.total_ = gauge_.total_ - amount_ + amount;
      amount_ = amount;
      if (gauge_.total_ == 0) gauge_.emptied_.notify_all();
      return gauge_.total_;
    }

   private:
    Gauge& gauge_;
    size_t amount_ = 0;
  };

  void wait_until_empty(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    emptied_.wait_for(lock, limit, [this] { return total_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable emptied_;
  size_t total_ = 0;
};

}  // namespace klv::agent
