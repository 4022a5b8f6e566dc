#pragma once

#include "core/netstate/history.h"

namespace klv::netstate {

/// Who held which right when. An admin, a node, a device or an invite is known here by the change that began
/// it.
///
/// Removals cannot undo one another in a circle: only the root removes admins, and only admins remove the
/// rest. So the root's changes settle which of the admins' changes stand, and those settle every other
/// removal.
class Rights {
 public:
  explicit Rights(const History& history);

  /// Whether the change was made by the root, or by an admin who had the right.
  bool has_authority(Index change) const { return authority_[change]; }

  /// Whether `change` may rest on `begun`: it came after it, and every removal of it had seen the change.
  bool in_force(Index begun, Index change) const;

  /// Whether `change` had seen a removal of `begun`.
  bool ended_before(Index begun, Index change) const;

  bool has_ended(Index begun) const { return removals_.contains(begun); }

  /// The same for a person, who is begun by the same change as its first device but outlasts it.
  bool person_in_force(Index person, Index change) const;
  bool person_has_ended(Index person) const { return person_removals_.contains(person); }

 private:
  using Removals = std::unordered_map<Index, std::vector<Index>>;

  void take_authority(Role role);
  void take_removal(Index removal);
  void remove_key(const PublicKey& key, Role role, Index removal);
  bool seen_by_all(const Removals& removals, Index begun, Index change) const;

  const History& history_;
  const Graph& graph_;
  std::vector<bool> authority_;
  Removals removals_;
  Removals person_removals_;
};

}  // namespace klv::netstate
