#include "core/base/answer_wait.h"

#include <gtest/gtest.h>

namespace klv {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

constexpr AnswerWait::Clock::time_point start(std::chrono::seconds(100));

/// Lone packets one after another, each answered after its own time, and the wait that each is given.
struct Exchange {
  microseconds answered_after;
  microseconds waited;
};

void play(AnswerWait& answers, const std::vector<Exchange>& exchanges) {
  auto now = start;
  for (const auto& [answered_after, waited] : exchanges) {
    EXPECT_EQ(answers.sent(now), waited) << "answered after " << answered_after.count();
    now += answered_after;
    EXPECT_TRUE(answers.received(now));
    now += milliseconds(20);
  }
}

TEST(AnswerWait, WaitsTwiceTheUsualAnswerUpToTheLongest) {
  AnswerWait answers(milliseconds(1));
  // The first lone packet is given the longest wait, and the moving average moves a quarter of the way.
  play(answers, {{microseconds(100), microseconds(1000)},
                 {microseconds(100), microseconds(800)},
                 {microseconds(100), microseconds(650)},
                 {microseconds(100), microseconds(538)}});
}

TEST(AnswerWait, StopsWaitingForLateAnswersAndStartsAgainForEarlyOnes) {
  AnswerWait answers(milliseconds(1));
  // An answer an hour late counts as four times the longest, so that one such answer ends the waiting.
  play(answers, {{std::chrono::hours(1), microseconds(1000)},
                 {microseconds(100), microseconds(0)},
                 {microseconds(100), microseconds(0)},
                 {microseconds(100), microseconds(1000)}});
}

TEST(AnswerWait, TimesAnAnswerFromTheFirstPacketThatAwaitsIt) {
  AnswerWait answers(milliseconds(1));
  EXPECT_FALSE(answers.received(start - milliseconds(20)));
  EXPECT_EQ(answers.sent(start), microseconds(1000));
  // Whoever waits for the first is awake already.
  EXPECT_EQ(answers.sent(start + microseconds(400)), microseconds(0));
  EXPECT_TRUE(answers.received(start + microseconds(500)));
  EXPECT_FALSE(answers.received(start + microseconds(600)));
  // Timed from the second packet, the answer would have taken 100 µs, and the next wait been 800.
  EXPECT_EQ(answers.sent(start + milliseconds(20)), microseconds(1000));
}

TEST(AnswerWait, GivesNoWaitWhilePacketsComeAnyway) {
  AnswerWait answers(milliseconds(1));
  answers.received(start);
  EXPECT_EQ(answers.sent(start + microseconds(900)), microseconds(0));
  EXPECT_EQ(answers.sent(start + microseconds(1100)), microseconds(1000));
}

TEST(AnswerWait, StopsWaitingWhereNoAnswersComeAtAll) {
  AnswerWait answers(milliseconds(1));
  // Each packet that waited longer than the longest counts as answered late, as packets that go one way do.
  EXPECT_EQ(answers.sent(start), microseconds(1000));
  EXPECT_EQ(answers.sent(start + microseconds(500)), microseconds(0));
  EXPECT_EQ(answers.sent(start + milliseconds(2)), microseconds(1000));
  EXPECT_EQ(answers.sent(start + milliseconds(4)), microseconds(0));
}

}  // namespace
}  // namespace klv
