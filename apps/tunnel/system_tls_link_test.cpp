#include "apps/tunnel/system_tls_link.h"

#include <gtest/gtest.h>

#include "apps/tunnel/testing/fake_engine.h"
#include "apps/tunnel/testing/fake_system.h"

namespace klv::tunnel::testing {
namespace {

using namespace std::chrono_literals;

struct LinkTest : ::testing::Test {
  LinkTest() {
    link.start();
    queue.advance({});
  }

  FakeConnection& current() { return *queue.connections.back(); }

  std::chrono::milliseconds timeToNextAttempt() {
    auto waited = 0ms;
    for (const size_t made = queue.connections.size(); queue.connections.size() == made && waited < 1min;) {
      queue.advance(100ms);
      waited += 100ms;
    }
    return waited;
  }

  FakeEngine engine;
  std::vector<bool> reconnecting;
  ManualQueue& queue = *new ManualQueue;
  SystemTLSLink link{std::unique_ptr<ManualQueue>(&queue), nullptr, TLSFields{"203.0.113.7", 443, "node"},
                     [this](bool value) { reconnecting.push_back(value); }};
};

TEST_F(LinkTest, BacksOffUntilAConnectionIsReady) {
  for (const auto delay : {500ms, 1000ms, 2000ms, 4000ms, 8000ms, 16'000ms, 30'000ms, 30'000ms}) {
    current().observer.failed({"refused"});
    EXPECT_EQ(timeToNextAttempt(), delay);
  }
  EXPECT_EQ(engine.takeCalls(), Calls{});

  current().observer.ready();
  current().observer.received(bytes_of("last"));
  current().observer.closedByPeer();
  EXPECT_EQ(engine.takeCalls(), (Calls{"input 1 last", "closed 1"}));
  EXPECT_EQ(timeToNextAttempt(), 500ms);
  EXPECT_EQ(std::vector(reconnecting.end() - 3, reconnecting.end()), (std::vector{true, false, true}));
}

TEST_F(LinkTest, TimesOutOnlyWhatIsNotReady) {
  current().observer.waiting({"no route"});
  current().observer.betterPathAvailable();
  EXPECT_EQ(timeToNextAttempt(), 20'500ms);
  EXPECT_TRUE(queue.connections.front()->cancelled);

  current().observer.ready();
  EXPECT_EQ(timeToNextAttempt(), 1min);
  current().observer.betterPathAvailable();
  EXPECT_EQ(timeToNextAttempt(), 500ms);
}

TEST_F(LinkTest, SendsTheCurrentStreamInOrderFromItsVeryFirstBytes) {
  engine.duringOpen = [&](uint64_t stream) { link.fromCore(stream, bytes_of("token ")); };
  current().observer.ready();
  link.fromCore(1, bytes_of("one "));
  queue.advance({});
  link.fromCore(1, bytes_of("two"));
  EXPECT_EQ(current().sent, "token one two");

  link.fromCore(1, std::nullopt);
  EXPECT_EQ(timeToNextAttempt(), 500ms);
  link.fromCore(1, bytes_of("while connecting"));
  current().observer.ready();
  link.fromCore(1, bytes_of("late"));
  link.fromCore(1, std::nullopt);
  queue.advance({});
  EXPECT_EQ(current().sent, "token ");
  EXPECT_FALSE(current().cancelled);
}

TEST_F(LinkTest, AStopDuringTheBackOffIsFinal) {
  current().observer.failed({"refused"});
  link.stop();
  EXPECT_EQ(timeToNextAttempt(), 1min);
}

}  // namespace
}  // namespace klv::tunnel::testing
