/*
 * Opens a window on the view; the lambda defers reading `window_`, which is constructed after the
 * base.
 */
#include "apps/desktop/kit/testing/screen.h"

namespace klv::testing {

Screen::Screen(kit::View content, int width, int height)
    : User([this] { return &window_.widget(); }),
      window_(std::move(content), {.width = width, .height = height}) {
  window_.open();
}

}  // namespace klv::testing
