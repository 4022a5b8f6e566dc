#pragma once

#include "core/netstate/rights.h"

namespace klv::netstate {

/// The one order, parents first, in which every copy replays a set of changes. Of two concurrent changes that
/// clash, the earlier stays.
///
/// What an admin had seen goes before whatever came to an admin's sight only later, so a node or a member
/// gains no seniority by forking from an old head.
std::vector<Index> replay_order(const Graph& graph, const Rights& rights);

}  // namespace klv::netstate
