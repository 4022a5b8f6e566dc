/*
 * Tests when the loop sleeps and that it still serves work and descriptors while kept awake.
 * RunningLoop runs a loop on a thread of its own, and the tests observe that thread's state from
 * outside, where 'S' is sleeping and 'R' running.
 */
#include "platform/linux/events/event_loop.h"

#include <future>
#include <thread>

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/base/testing/results.h"
#include "core/base/testing/thread_state.h"

namespace klv::platform {
namespace {

using namespace std::chrono_literals;
using klv::testing::must;
using klv::testing::thread_avoids;
using klv::testing::thread_reaches;

class RunningLoop {
 public:
  // Waits for the thread's kernel id, which the state checks need and which only the thread itself
  // can report.
  RunningLoop() {
    std::promise<pid_t> started;
    thread_ = std::jthread([&] {
      started.set_value(::gettid());
      loop_->run();
    });
    thread_id_ = started.get_future().get();
  }
  // The thread joins when its member is destroyed, right after this body, and would wait forever
  // if the loop had not been told to quit.
  ~RunningLoop() { loop_->quit(); }

  EventLoop& loop() { return *loop_; }
  pid_t thread() const { return thread_id_; }

 private:
  // Declared before the thread, so it is destroyed after the thread has ended.
  std::unique_ptr<EventLoop> loop_ = must(EventLoop::make());
  pid_t thread_id_ = 0;
  std::jthread thread_;
};

TEST(EventLoop, StaysAwakeForAsLongAsItIsAsked) {
  RunningLoop running;
  // The loop must be asleep first, so that stayAwakeFor has to wake it.
  ASSERT_TRUE(thread_reaches(running.thread(), 'S'));
  ASSERT_TRUE(running.loop().isAsleep());

  running.loop().stayAwakeFor(400ms);
  ASSERT_TRUE(thread_reaches(running.thread(), 'R'));
  // Running, it may not yet have seen that it woke.
  const auto end = std::chrono::steady_clock::now() + 5s;
  while (running.loop().isAsleep() && std::chrono::steady_clock::now() < end) std::this_thread::yield();
  EXPECT_FALSE(running.loop().isAsleep());
  // 150 ms lies well within the 400 ms asked for, which leaves room for a slow machine.
  EXPECT_TRUE(thread_avoids(running.thread(), 'S', 150ms));
  EXPECT_TRUE(thread_reaches(running.thread(), 'S', 5s));
}

TEST(EventLoop, SleepsWhenToldThatItMay) {
  RunningLoop running;
  // An hour cannot run out during the test, so if the thread sleeps, maySleep is the cause.
  running.loop().stayAwakeFor(1h);
  ASSERT_TRUE(thread_reaches(running.thread(), 'R'));
  running.loop().async([&] { running.loop().maySleep(); });
  EXPECT_TRUE(thread_reaches(running.thread(), 'S', 5s));
}

TEST(EventLoop, RunsWorkAndWatchesWhileAwake) {
  RunningLoop running;
  running.loop().stayAwakeFor(1h);
  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  const UniqueFd readEnd(pipe[0]), writeEnd(pipe[1]);
  std::promise<void> readable;
  std::optional<EventLoop::Watch> watch;
  // The watch changes the loop's unguarded handlers, so it is made on the loop's thread, and sync
  // ensures that it is in place before the byte is written.
  running.loop().sync([&] {
    watch.emplace(running.loop(), readEnd.get(), [&] {
      char byte;
      // A promise can be set only once, which fits the single byte written.
      if (::read(readEnd.get(), &byte, 1) == 1) readable.set_value();
    });
  });
  ASSERT_EQ(::write(writeEnd.get(), "x", 1), 1);
  EXPECT_EQ(readable.get_future().wait_for(5s), std::future_status::ready);
  // The watch has to end on the loop's thread, before the pipe is closed and the locals that its
  // handler uses are gone.
  running.loop().sync([&] {
    watch.reset();
    running.loop().maySleep();
  });
}

}  // namespace
}  // namespace klv::platform
