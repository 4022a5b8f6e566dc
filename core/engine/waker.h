#pragma once

#include <chrono>

#include "core/base/result.h"
#include "core/base/unique_fd.h"

namespace klv::engine {

/// Lets one thread wait for a descriptor, and any other call it back.
class Waker {
 public:
  struct Outcome {
    bool woken = false;
    bool ready = false;
  };

  static Result<Waker> create();

  /// Ends the wait that is under way, or else the next one.
  void wake() const;

  /// `events` are those of `poll`. A negative `fd` is never ready.
  Outcome wait(std::chrono::nanoseconds limit, int fd = -1, short events = 0) const;

 private:
  explicit Waker(UniqueFd fd) : fd_(std::move(fd)) {}

  UniqueFd fd_;
};

}  // namespace klv::engine
