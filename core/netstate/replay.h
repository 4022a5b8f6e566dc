#pragma once

#include "core/netstate/history.h"
#include "core/netstate/state.h"

namespace klv::netstate {

/// The state of a history that is not empty: a function of its set of changes alone.
State replay(const History& history);

}  // namespace klv::netstate
