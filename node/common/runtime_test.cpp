#include "node/common/runtime.h"

#include <future>

#include <unistd.h>

#include "core/base/testing/results.h"
#include "core/base/testing/thread_state.h"

namespace klv::node {
namespace {

using namespace std::chrono_literals;
using klv::testing::must;
using klv::testing::thread_avoids;
using klv::testing::thread_reaches;

Task<> stay_awake_on(std::promise<pid_t>& worker, Duration duration) {
  stay_awake_for(duration);
  worker.set_value(::gettid());
  co_return;
}

Task<> let_sleep() {
  may_sleep();
  co_return;
}

class RuntimeTest : public ::testing::Test {
 protected:
  /// Gives the thread of the worker that was asked.
  pid_t stay_awake(Duration duration) {
    std::promise<pid_t> worker;
    runtime.spawn(stay_awake_on(worker, duration));
    return worker.get_future().get();
  }

  Runtime runtime = must(Runtime::start(1));
};

TEST_F(RuntimeTest, AWorkerStaysAwakeForAsLongAsATaskAsks) {
  const pid_t thread = stay_awake(400ms);
  EXPECT_TRUE(thread_avoids(thread, 'S', 150ms));
  EXPECT_TRUE(thread_reaches(thread, 'S', 5s));
}

TEST_F(RuntimeTest, AWorkerSleepsOnceATaskSaysThatItMay) {
  const pid_t thread = stay_awake(1h);
  ASSERT_TRUE(thread_avoids(thread, 'S', 50ms));
  runtime.spawn(let_sleep());
  EXPECT_TRUE(thread_reaches(thread, 'S', 5s));
}

TEST_F(RuntimeTest, AnotherThreadMayAskAWorkerToStayAwake) {
  const pid_t thread = stay_awake(0ms);
  ASSERT_TRUE(thread_reaches(thread, 'S'));
  runtime.keep_awake(0, 400ms);
  EXPECT_TRUE(thread_reaches(thread, 'R'));
  EXPECT_TRUE(thread_avoids(thread, 'S', 150ms));
}

}  // namespace
}  // namespace klv::node
