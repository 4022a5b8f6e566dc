/*
 * Checks that inBackground runs its work on another thread, with and without a result, and that
 * the awaiting coroutine goes on in the main thread.
 */
#include "apps/desktop/support/background.h"

#include <thread>

#include "apps/desktop/support/testing/qt.h"

namespace klv {
namespace {

TEST(Background, WorksElsewhereAndResumesOnTheMainThread) {
  const auto main = std::this_thread::get_id();
  const auto scenario = [&]() -> QCoro::Task<> {
    EXPECT_NE(co_await inBackground([] { return std::this_thread::get_id(); }), main);
    co_await inBackground([] {});
    EXPECT_EQ(std::this_thread::get_id(), main);
  };
  QCoro::waitFor(scenario());
}

}  // namespace
}  // namespace klv
