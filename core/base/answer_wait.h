#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace klv {

/// How soon the answer to a lone packet comes, so that the thread that will carry it may stay awake for it.
/// Waking a thread on an idle processor takes tens of microseconds, and more on a virtual one; staying awake
/// costs the processor meanwhile, and so is worth it only for answers that come within `longest`.
///
/// `sent` may be called from any thread, and `received` from one at a time. Either may lose the other's
/// update of the estimate now and then, which only makes it a little less exact.
class AnswerWait {
 public:
  using Clock = std::chrono::steady_clock;
  using Micros = std::chrono::microseconds;

  /// A packet that leaves alone and is no larger than this may be waiting for an answer.
  static constexpr size_t lone_size = 4 << 10;

  /// Beyond a millisecond, waking the thread costs less than its waiting.
  explicit AnswerWait(Micros longest = std::chrono::milliseconds(1))
      : longest_(longest.count()), usual_(longest.count() / 2) {}

  /// A lone packet has left: gives how long to stay awake for its answer, or zero where it comes too late,
  /// where packets come anyway and will wake the thread soon enough, or where an earlier packet's answer is
  /// already awaited.
  Micros sent(Clock::time_point now) {
    const int64_t at = micros(now);
    if (at - heard_at_.load(std::memory_order_relaxed) < longest_) return Micros(0);
    int64_t awaited = sent_at_.load(std::memory_order_relaxed);
    // One that has waited longer than the longest is late, if its answer comes at all.
    const bool late = awaited != 0 && at - awaited > longest_;
    if (awaited != 0 && !late) return Micros(0);
    if (!sent_at_.compare_exchange_strong(awaited, at, std::memory_order_relaxed)) return Micros(0);
    if (late) learn(at - awaited);
    const int64_t usual = usual_.load(std::memory_order_relaxed);
    return Micros(usual >= longest_ ? 0 : std::min(2 * usual, longest_));
  }

  /// Something has come. Gives whether it may have been an answer that somebody stayed awake for.
  bool received(Clock::time_point now) {
    const int64_t at = micros(now);
    heard_at_.store(at, std::memory_order_relaxed);
    const int64_t sent_at = sent_at_.exchange(0, std::memory_order_relaxed);
    if (sent_at == 0) return false;
    learn(at - sent_at);
    return true;
  }

 private:
  void learn(int64_t took) {
    const int64_t usual = usual_.load(std::memory_order_relaxed);
    usual_.store(usual + (std::min(took, 4 * longest_) - usual) / 4, std::memory_order_relaxed);
  }

  static int64_t micros(Clock::time_point time) {
    // Never zero, which stands for no packet awaiting its answer.
    return std::max<int64_t>(std::chrono::duration_cast<Micros>(time.time_since_epoch()).count(), 1);
  }

  const int64_t longest_;
  /// A moving average, so that one late answer does not stop the waiting, nor one early one start it.
  std::atomic<int64_t> usual_;
  std::atomic<int64_t> sent_at_ = 0;
  std::atomic<int64_t> heard_at_ = 0;
};

}  // namespace klv
