#include "node/setup/acme/polling.h"

#include <gmock/gmock.h>

namespace klv::acme {
namespace {

using namespace std::chrono_literals;

TEST(PollSchedule, DoublesItsPausesUntilTheNextWouldPassTheBudget) {
  PollSchedule schedule;
  std::vector<int> asked;
  auto pause = schedule.next(0s, {});
  for (; !pause.times_out; pause = schedule.next(pause.until, {})) asked.push_back(pause.until.count());
  EXPECT_THAT(asked, ::testing::ElementsAre(250, 750, 1750, 3750, 7750, 15750, 31750));
  EXPECT_EQ(pause.until, 63750ms);
}

TEST(PollSchedule, FollowsRetryAfterWithinTheBudget) {
  PollSchedule schedule;
  EXPECT_EQ(schedule.next(0s, parse_retry_after("3", 0)).until, 3s);
  EXPECT_EQ(schedule.next(3s, 3s).until, 3250ms);
  EXPECT_EQ(schedule.next(4s, parse_retry_after("Thu, 01 Jan 1970 00:02:10 GMT", 10)).until, 120s);
  EXPECT_TRUE(schedule.next(4s, 121s).times_out);
  EXPECT_EQ(parse_retry_after("soon", 0), std::nullopt);
}

}  // namespace
}  // namespace klv::acme
