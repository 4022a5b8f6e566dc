/*
 * Replays random histories into fresh logs in shuffled orders, and expects the heads and the
 * described state of the original each time.
 */
#include <random>

#include <gtest/gtest.h>

#include "core/netstate/testing/random_history.h"

namespace klv::netstate::testing {
namespace {

TEST(Convergence, EveryOrderOfDeliveryEndsInOneSoundState) {
  size_t devices = 0, guests = 0, ignored = 0;
  for (unsigned seed = 0; seed < 30; ++seed) {
    SCOPED_TRACE(seed);
    // The seed fixes both the history and the shuffles, so a traced failure can be run again.
    std::mt19937 random(seed);
    const Story story = random_history([&](size_t bound) { return random() % bound; }, 120);
    ASSERT_EQ(broken_promise(story.log), std::nullopt);

    auto changes = story.log.missing({});
    for (int delivery = 0; delivery < 3; ++delivery) {
      std::ranges::shuffle(changes, random);
      Log copy(story.log.network());
      // Changes in this half can arrive before their parents, and the next call delivers the half
      // again, so gaps and duplicates are both covered.
      copy.insert_all(std::span(changes).first(changes.size() / 2));
      copy.insert_all(changes);
      ASSERT_EQ(copy.heads(), story.log.heads());
      ASSERT_EQ(describe(*copy.state()), describe(story.state()));
    }

    devices += story.state().devices.size();
    guests += std::ranges::count_if(story.state().devices,
                                    [](const auto& d) { return d.second.guest.has_value(); });
    ignored += story.state().ignored.size();
  }
  // Histories in which nothing happens would agree too.
  EXPECT_GT(devices, 60u);
  EXPECT_GT(guests, 5u);
  EXPECT_GT(ignored, 300u);
}

}  // namespace
}  // namespace klv::netstate::testing
