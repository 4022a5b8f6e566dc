#pragma once

#include "core/netstate/history.h"
#include "core/netstate/state.h"

// A guest holds no log, only the changes that it needs and those that prove them. Each is signed along a
// chain that leads to the root, so a node can withhold what is new, but it cannot invent anything.

namespace klv::netstate {

/// The changes that a guest of `state` may see: itself, its exits and the removals of its former ones, the
/// devices and names that it may reach, the settings, and whatever gave their authors a role.
std::vector<Change> guest_view(const History& history, const State& state, const PublicKey& guest);

/// Verifies a view, and gives the network as that guest sees it: no people, invites or admins, and as nodes
/// only the guest's own exits. The view does not tell the other devices' people or roles. Its former keys
/// are the nodes whose removal it shows.
Result<State> guest_state(std::span<const Change> view, const PublicKey& guest);

/// The state that one server gave as the guest's view.
struct ServedView {
  PublicKey server;
  const State* state;
};

/// Views cannot be merged, since they also shrink, so a guest keeps one whole: not that of a server whose
/// removal another view shows, and of the rest the one that the fewest others dropped, the first among
/// equals. A removed server is never told, and can still answer with an older view less any change it likes.
/// There is at least one view.
///
/// Nor one that lacks a server of the `held` view that gave no view of its own, unless it shows that
/// server's removal: only that server could have shown the removal of the one that answered. Then there
/// is none to take, and the guest keeps what it holds.
std::optional<size_t> chosen_view(std::span<const ServedView> views, const State& held);

/// A server of the `held` view that gave none of its own in `views`, and that `view` lacks without showing
/// its removal.
std::optional<PublicKey> passed_over(const State& view, std::span<const ServedView> views, const State& held);

}  // namespace klv::netstate
