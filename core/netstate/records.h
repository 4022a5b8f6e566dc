#pragma once

#include "core/netstate/change.h"
#include "core/netstate/state.h"

// The records that single changes make, for the full state and a guest's alike.

namespace klv::netstate {

State state_begun_by(const Change& genesis);

Node node_added_by(const Change& add_node);

/// Null unless the change is a `Join` or an `AddDevice`.
const DeviceInfo* device_brought_by(const Change& change);

/// Its person and limits are the caller's to fill in.
Device device_added_by(const Change& change);

}  // namespace klv::netstate
