/*
 * Compares the window with a plain set of all counters seen, over 50000 pseudorandom steps from a
 * fixed seed.
 */
#include "core/wireguard/replay_window.h"

#include <random>
#include <set>

#include <gtest/gtest.h>

namespace klv::wireguard {
namespace {

TEST(ReplayWindow, AgreesWithRememberingEveryCounter) {
  constexpr int64_t reach = ReplayWindow::reach;
  // The jumps aim at the edges: a word of 64 bits, the reach of 127 * 64 = 8128, and a full ring
  // of 8192.
  constexpr int64_t jumps[] = {0, 1, -1, 63, 64, -64, 200, -4000, reach, -reach, -reach - 1, 8192, 20000};
  std::mt19937 random(1);
  ReplayWindow window;
  std::set<int64_t> seen;
  int64_t greatest = 0;
  for (int round = 0; round < 50000; ++round) {
    const int64_t counter = std::max<int64_t>(greatest + jumps[random() % std::size(jumps)], 0);
    ASSERT_EQ(window.admit(counter), counter + reach >= greatest && seen.insert(counter).second) << counter;
    greatest = std::max(greatest, counter);
  }
}

}  // namespace
}  // namespace klv::wireguard
