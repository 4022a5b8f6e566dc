#pragma once

#include "apps/desktop/kit/automation/user.h"
#include "apps/desktop/kit/window.h"
#include "apps/desktop/support/testing/qt.h"

// Linking this folder first also gives a test program its `main`, with a QApplication that needs no display.

namespace klv::testing {

/// A view in a window of its own, and somebody in front of it.
class Screen : public kit::User {
 public:
  explicit Screen(kit::View content, int width = 640, int height = 640);

 private:
  kit::Window window_;
};

}  // namespace klv::testing
