#pragma once

#include <functional>

#include "core/netstate/testing/story.h"

namespace klv::netstate::testing {

/// Gives a number below its argument.
using Dice = std::function<size_t(size_t)>;

/// Several copies of one network on which a small cast acts at random, with and without the right to, and
/// which meet only now and then. The result holds all that they did.
Story random_history(const Dice& dice, size_t steps);

/// Every field of the state, so that equal texts mean equal states.
std::string describe(const State& state);

/// The first promise that the log's state breaks, or nothing.
std::optional<std::string> broken_promise(const Log& log);

}  // namespace klv::netstate::testing
