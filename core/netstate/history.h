#pragma once

#include "core/netstate/graph.h"
#include "core/netstate/role.h"

namespace klv::netstate {

/// What a change's own ancestors say about it. No later change alters that, so every copy admits the same
/// changes in whatever order they come. Whether a change then counts is for `Rights` to say.
struct Facts {
  /// The role that its author was given, though it may have been taken away again.
  Role author = Role::none;
  /// Whether that role may make this operation, and all that the operation refers to is there.
  bool fits = false;
  /// The role that it gives to a key, where it fits.
  Role grants = Role::none;
  /// For a join and an invite's revocation: the invite.
  std::optional<Index> invite;
  /// For a new device, an invite for a known person and a person's revocation: the change that brought the
  /// person.
  std::optional<Index> person;
};

/// The admitted changes of one network.
class History {
 public:
  const Graph& graph() const { return graph_; }
  const Facts& facts(Index index) const { return facts_[index]; }

  /// The changes that give `key` a role.
  std::span<const Index> grants(const PublicKey& key) const;

  /// The limits of the person that the change `person` brought; absent for a member.
  const std::optional<GuestLimits>& limits_of(Index person) const;

  /// Takes a new, verified change whose parents are all here, unless its author is a stranger or a guest.
  Result<> admit(const Change& change);

  /// Takes what `later` admitted after this history's last change, with what it found of each. `later` must
  /// have been this history when it had as many changes.
  void catch_up(const History& later);

 private:
  class Examiner;

  Graph graph_;
  std::vector<Facts> facts_;
  std::unordered_map<PublicKey, std::vector<Index>, BytesHash> grants_;
};

}  // namespace klv::netstate
