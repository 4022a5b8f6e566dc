#pragma once

#include <memory>

#include "core/base/result.h"
#include "node/common/task.h"

namespace klv::node {

/// Waits until a non-blocking descriptor can be used, so that no buffer is tied up meanwhile. The descriptor
/// must outlive it. It belongs to the worker that first waits on it, with one wait at a time each way.
///
/// A wait fails with `std::errc::timed_out` at its deadline. Moving a deadline with every packet is cheap.
class Readiness {
 public:
  explicit Readiness(int fd) : fd_(fd) {}

  Task<Result<>> readable(Instant deadline);
  Task<Result<>> writable(Instant deadline);

  /// Fails the waits under way, and all later ones.
  void interrupt();

 private:
  class Watch;
  enum Direction { reading, writing };

  Task<Result<>> wait(Direction direction, Instant deadline);

  int fd_;
  bool interrupted_ = false;
  std::shared_ptr<Watch> watch_;
};

}  // namespace klv::node
