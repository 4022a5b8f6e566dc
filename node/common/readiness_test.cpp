#include "node/common/readiness.h"

#include <sys/eventfd.h>

#include "core/base/testing/results.h"
#include "core/base/unique_fd.h"
#include "node/common/runtime.h"

namespace klv::node {
namespace {

using namespace std::chrono_literals;
using klv::testing::must;

class ReadinessTest : public ::testing::Test {
 protected:
  void run(Task<Result<>> task) { must(must(Runtime::start(1)).run(std::move(task))); }

  /// Waits for a descriptor that is ready, which leaves the alarm set for `deadline`.
  Task<> wait_briefly(Readiness& readiness, Instant deadline) {
    ::eventfd_write(event.get(), 1);
    std::ignore = co_await readiness.readable(deadline);
    eventfd_t count;
    ::eventfd_read(event.get(), &count);
  }

  const UniqueFd event{::eventfd(0, EFD_NONBLOCK)};
};

TEST_F(ReadinessTest, AWaitEndsAtItsOwnDeadlineWhateverTheOneBeforeHad) {
  const auto test = [&](Duration earlier_limit) -> Task<Result<>> {
    Readiness readiness(event.get());
    co_await wait_briefly(readiness, after(earlier_limit));
    const Instant deadline = after(100ms);
    const Result<> result = co_await readiness.readable(deadline);
    EXPECT_TRUE(!result && result.error().is(std::errc::timed_out));
    EXPECT_GE(Clock::now(), deadline);
    co_return Result<>();
  };
  run(test(20ms));
  run(test(1h));
}

TEST_F(ReadinessTest, AnInterruptEndsPresentAndLaterWaits) {
  const auto wait = [](Readiness& readiness) -> Task<> {
    const Result<> result = co_await readiness.readable(never);
    EXPECT_TRUE(!result && result.error().is(std::errc::operation_canceled));
  };
  const auto interrupt = [](Readiness& readiness) -> Task<> {
    co_await sleep_for(1ms);
    readiness.interrupt();
  };
  const auto test = [&]() -> Task<Result<>> {
    Readiness readiness(event.get());
    co_await join(wait(readiness), interrupt(readiness));
    co_await wait(readiness);
    co_return Result<>();
  };
  run(test());
}

}  // namespace
}  // namespace klv::node
