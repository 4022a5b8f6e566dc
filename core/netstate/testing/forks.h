#pragma once

#include <gtest/gtest.h>

#include "core/netstate/testing/story.h"

namespace klv::netstate::testing {

/// Plays a fork many times with other hashes and claimed times, and with either branch the longer, so that a
/// rule which holds only by the luck of a tie-break fails. `attack` gets one branch, `honest` the other, and
/// `check` each copy after they have met.
inline void for_every_tie_break(const Story& base, auto honest, auto attack, auto check) {
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    Story left = base, right = base;
    left.clock += round;
    right.clock += round % 2 ? 1'000'000 + round : -1'000'000 - round;
    if (round % 3 == 1) left.sign("node", NodeUpdate{{"left.example:443"}});
    if (round % 3 == 2) right.sign("node", NodeUpdate{{"right.example:443"}});
    honest(left);
    attack(right);
    check(left.merge(right));
    check(right.merge(left));
  }
}

}  // namespace klv::netstate::testing
