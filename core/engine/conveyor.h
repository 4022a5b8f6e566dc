#pragma once

#include <array>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <utility>

#include "core/engine/thread.h"

namespace klv::engine {

/// Takes batches from one thread at a time through two stations: `work`, which its threads do side by side,
/// and `finish`, which comes for one batch at a time and in their order.
///
/// Waking a thread costs more than a small batch does, so none is woken for one. Batches that are still on
/// their way at the end are dropped.
template <class Batch, size_t lanes>
class Conveyor {
 public:
  /// No two calls of `work` at one time have the same lane.
  Conveyor(const char* name, std::function<void(Batch&, size_t lane)> work,
           std::function<void(Batch&)> finish)
      : work_(std::move(work)), finish_(std::move(finish)) {
    for (size_t lane = 0; lane < lanes; ++lane)
      threads_[lane] = start_thread(name, [this, lane](std::stop_token) { serve(lane); });
  }

  ~Conveyor() {
    const std::lock_guard lock(mutex_);
    is_ending_ = true;
    has_work_.notify_all();
  }

  /// The batch to fill next. It waits while all are on their way.
  Batch& next() {
    std::unique_lock lock(mutex_);
    if (on_their_way() == slots_.size()) has_room_.wait(lock, [&] { return is_half_empty(); });
    return slot(filled_).batch;
  }

  /// Sends that batch off. A small one with none before it is finished on this thread, before this returns.
  void go(bool is_large) {
    std::unique_lock lock(mutex_);
    Batch& batch = slot(filled_).batch;
    const bool stays_here = !is_large && on_their_way() == 0;
    if (!stays_here) ++filled_;
    lock.unlock();

    if (is_large) has_work_.notify_one();
    if (!stays_here) return;
    work_(batch, 0);
    finish_(batch);
  }

 private:
  struct Slot {
    Batch batch;
    bool is_worked = false;
  };

  Slot& slot(size_t number) { return slots_[number % slots_.size()]; }
  size_t on_their_way() const { return filled_ - finished_; }
  bool is_half_empty() const { return on_their_way() <= slots_.size() / 2; }

  void serve(size_t lane) {
    std::unique_lock lock(mutex_);
    while (true) {
      has_work_.wait(lock, [&] { return is_ending_ || begun_ < filled_; });
      if (is_ending_) return;
      Slot& taken = slot(begun_++);
      lock.unlock();
      work_(taken.batch, lane);
      lock.lock();
      taken.is_worked = true;
      finish_those_in_turn(lock);
    }
  }

  /// A batch whose turn has not come is left to the thread that finishes the one before it.
  void finish_those_in_turn(std::unique_lock<std::mutex>& lock) {
    while (std::exchange(slot(finished_).is_worked, false)) {
      Batch& batch = slot(finished_).batch;
      lock.unlock();
      finish_(batch);
      lock.lock();
      ++finished_;
      if (is_half_empty()) has_room_.notify_one();
    }
  }

  const std::function<void(Batch&, size_t)> work_;
  const std::function<void(Batch&)> finish_;

  std::mutex mutex_;
  std::condition_variable has_work_;
  std::condition_variable has_room_;
  std::array<Slot, 8> slots_;
  // How many batches have come that far.
  size_t filled_ = 0;
  size_t begun_ = 0;
  size_t finished_ = 0;
  bool is_ending_ = false;

  /// Last, so that they have ended before anything else goes.
  std::array<std::jthread, lanes> threads_;
};

}  // namespace klv::engine
