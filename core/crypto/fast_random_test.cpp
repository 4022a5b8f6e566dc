/*
 * Checks that the stream does not repeat and that ranges reach both ends.
 */
#include "core/crypto/fast_random.h"

#include <set>

#include <gtest/gtest.h>

namespace klv {
namespace {

TEST(FastRandom, RepeatsNeitherAfterARefillNorInAnotherInstance) {
  std::set<Bytes> seen;
  for (int instance = 0; instance < 2; ++instance) {
    FastRandom random;
    // 2000 pieces of 16 bytes are 32,000 bytes, which takes eight refills at 4064 usable bytes
    // each.
    for (int i = 0; i < 2000; ++i) {
      Bytes piece(16);
      random.fill(piece);
      ASSERT_TRUE(seen.insert(piece).second);
    }
  }
}

TEST(FastRandom, RangesIncludeBothEnds) {
  FastRandom random;
  std::set<uint64_t> seen;
  for (int i = 0; i < 1000; ++i) seen.insert(random.between(7, 9));
  EXPECT_EQ(seen, (std::set<uint64_t>{7, 8, 9}));
}

}  // namespace
}  // namespace klv
