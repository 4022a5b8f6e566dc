#pragma once

#include <QProperty>
#include <cstdint>
#include <functional>

namespace klv::kit {

/// Work that is done again after a property which it read has changed.
///
/// It is never done inside the change, but from the event loop, in the order in which the reactions were
/// made. So a model is never seen halfway through an update, no control is destroyed under its own click, and
/// a view that has lost its reason to exist is removed before its values are asked.
class Reaction {
 public:
  enum class Turn { inOrder, last };

  explicit Reaction(std::function<void()> work, Turn turn = Turn::inOrder);
  Reaction(const Reaction&) = delete;
  Reaction& operator=(const Reaction&) = delete;
  ~Reaction();

  void run() { work_(); }
  /// Calls `read`, and schedules the work once any property that it read changes.
  void track(const std::function<void()>& read);

  void schedule();
  /// For long work that is done in slices: input and painting come first.
  void scheduleWhenIdle();

 private:
  std::function<void()> work_;
  uint64_t rank_;
  const std::function<void()>* reading_ = nullptr;
  QProperty<bool> probe_;
};

/// Does all scheduled work now. Only pictures and tests need it.
void finishReactions();

}  // namespace klv::kit
