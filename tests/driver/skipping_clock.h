#pragma once

#include <QTimer>

#include "apps/desktop/support/testing/manual_clock.h"

namespace klv::testing {

/// Keeps up with real time, and `advance` skips ahead of it.
class SkippingClock : public ManualClock {
 public:
  SkippingClock() {
    ticks_.callOnTimeout([this] {
      const auto passed = std::chrono::floor<std::chrono::milliseconds>(systemClock().now() - caughtUpTo_);
      caughtUpTo_ += passed;
      advance(passed);
    });
    ticks_.start(20ms);
  }

  QDateTime date() const override { return systemClock().date(); }

 private:
  Instant caughtUpTo_ = systemClock().now();
  QTimer ticks_;
};

}  // namespace klv::testing
