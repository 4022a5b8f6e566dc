/*
 * Runs a two-lane Conveyor over plain integers, once with many batches of mixed sizes and once
 * with a fixed blockage. The work and finish callbacks record what they see in unlocked variables,
 * relying on the conveyor to keep calls apart.
 */
#include "core/engine/conveyor.h"

#include <atomic>
#include <latch>
#include <numeric>
#include <semaphore>

#include <gtest/gtest.h>

namespace klv::engine {
namespace {

using Numbers = Conveyor<int, 2>;

void put(Numbers& conveyor, int number, bool is_large) {
  conveyor.next() = number;
  conveyor.go(is_large);
}

// Nothing here has a lock, so ThreadSanitizer judges the lanes and the finishing.
TEST(Conveyor, FinishesEveryBatchInOrderWhateverTheirSizes) {
  std::vector<int> finished, expected(20'000);
  std::iota(expected.begin(), expected.end(), 1);
  std::array<size_t, 2> worked{};
  std::latch done(std::ssize(expected));
  Numbers conveyor(
      "test",
      [&](int& number, size_t lane) {
        if (++worked[lane] % 7 == 0) std::this_thread::yield();
        number = -number;
      },
      [&](int& number) {
        finished.push_back(number);
        done.count_down();
      });
  // Work flips the sign, so a batch comes out positive only if it was worked an odd number of
  // times. Numbers that end in 40 to 99 are all small, which gives the conveyor time to drain and
  // the caller a chance to finish some itself.
  for (const int number : expected) put(conveyor, -number, number % 100 < 40 && number % 3 != 0);
  // The conveyor drops batches that are still on their way when it is destroyed.
  done.wait();
  EXPECT_EQ(finished, expected);
}

TEST(Conveyor, ASmallBatchStaysOnItsThreadUnlessItWouldOvertake) {
  std::binary_semaphore first_may_end(0);
  std::latch done(4);
  std::vector<std::pair<int, bool>> finished;
  Numbers conveyor(
      "test",
      [&](int& number, size_t) {
        if (number == 1) first_may_end.acquire();
        if (number == 3) first_may_end.release();
      },
      [&, caller = std::this_thread::get_id()](int& number) {
        finished.emplace_back(number, std::this_thread::get_id() == caller);
        done.count_down();
      });
  // 0 is small with nothing before it, so the caller finishes it. 1 holds up one lane; 2 is small
  // but has to queue behind it. The other lane works 2 and then 3, which releases 1, and the three
  // finish in order off the caller's thread.
  for (const int number : {0, 1, 2, 3}) put(conveyor, number, number % 2 == 1);
  done.wait();
  EXPECT_EQ(finished, (std::vector<std::pair<int, bool>>{{0, true}, {1, false}, {2, false}, {3, false}}));
}

}  // namespace
}  // namespace klv::engine
