#include "core/netstate/history.h"

#include "core/base/lookup.h"

namespace klv::netstate {

/// Works out the facts of a change that is about to be added, from its ancestors alone.
class History::Examiner {
 public:
  Examiner(const History& history, const Change& change, std::span<const Index> parents)
      : history_(history), graph_(history.graph_), change_(change), parents_(parents) {
    facts.author = change.as<Genesis>() ? Role::root : role_of(change.author());
    facts.fits = std::visit([&](const auto& operation) { return fits(operation); }, change.operation());
  }

  Facts facts;
  /// The key that gets the role `facts.grants`.
  const PublicKey* grantee = nullptr;

 private:
  bool fits(const Genesis&) { return grant(change_.author(), Role::root); }

  bool fits(const AddAdmin& added) {
    const Role present = role_of(added.key);
    return by(Role::root) && (present == Role::none || present == Role::admin) &&
           grant(added.key, Role::admin);
  }
  bool fits(const RemoveAdmin& removed) { return by(Role::root) && was_granted(removed.key, Role::admin); }

  bool fits(const AddNode& node) { return by(Role::admin) && grant(node.key, Role::node); }
  bool fits(const RemoveNode& removed) { return by(Role::admin) && was_granted(removed.key, Role::node); }
  bool fits(const SetPool&) { return by(Role::admin); }
  bool fits(const NodeUpdate&) { return by(Role::node); }
  bool fits(const Settings&) { return by(Role::admin); }

  bool fits(const AddDevice& added) {
    facts.person = graph_.size();
    return by(Role::admin) && grant(added.device.key, Role::member);
  }
  bool fits(const RevokeDevice& revoked) {
    return by(Role::admin) &&
           (was_granted(revoked.key, Role::member) || was_granted(revoked.key, Role::guest));
  }
  bool fits(const RevokeUser& revoked) { return by(Role::admin) && find_person(revoked.user); }

  bool fits(const CreateInvite& invite) {
    if (!invite.user) return by(Role::admin);
    return (by(Role::admin) || by(Role::member)) && find_person(*invite.user);
  }
  bool fits(const RevokeInvite& revoked) { return by(Role::admin) && find_invite(revoked.invite); }

  bool fits(const Join& join) {
    if (!by(Role::node) || !find_invite(join.request.invite)) return false;
    const auto& invite = *graph_[*facts.invite].as<CreateInvite>();
    if (invite.key != join.request.invite_key || invite.node != change_.author()) return false;

    const auto known = history_.facts(*facts.invite).person;
    facts.person = known.value_or(graph_.size());
    const auto& limits = known ? history_.limits_of(*known) : invite.guest;
    return grant(join.request.device.key, limits ? Role::guest : Role::member);
  }

  bool fits(const SetName& entry) {
    return by(Role::admin) || (by(Role::member) && entry.target == change_.author());
  }
  bool fits(const RemoveName&) { return by(Role::admin) || by(Role::member); }

  /// The operation picks among its author's roles, so that a grant which turns out void cannot mask a real
  /// one.
  bool by(Role role) {
    if (!was_granted(change_.author(), role)) return false;
    facts.author = role;
    return true;
  }

  bool grant(const PublicKey& key, Role role) {
    grantee = &key;
    facts.grants = role;
    return true;
  }

  bool was_granted(const PublicKey& key, Role role) const {
    return std::ranges::any_of(history_.grants(key), [&](Index grant) {
      return history_.facts(grant).grants == role && graph_.is_within(grant, parents_);
    });
  }

  /// Where a key was given several roles, the one from the highest authority.
  Role role_of(const PublicKey& key) const {
    for (Role role : {Role::root, Role::admin, Role::node, Role::member, Role::guest}) {
      if (was_granted(key, role)) return role;
    }
    return Role::none;
  }

  std::optional<Index> fitting_ancestor(const Hash& hash) const {
    const auto index = graph_.find(hash);
    return index && history_.facts(*index).fits && graph_.is_within(*index, parents_) ? index : std::nullopt;
  }

  bool find_person(const UserId& id) {
    facts.person = fitting_ancestor({id.bytes});
    return facts.person && history_.facts(*facts.person).person == facts.person;
  }

  bool find_invite(const InviteId& id) {
    facts.invite = fitting_ancestor({id.bytes});
    return facts.invite && graph_[*facts.invite].as<CreateInvite>();
  }

  const History& history_;
  const Graph& graph_;
  const Change& change_;
  std::span<const Index> parents_;
};

std::span<const Index> History::grants(const PublicKey& key) const {
  if (const auto* found = lookup(grants_, key)) return *found;
  return {};
}

const std::optional<GuestLimits>& History::limits_of(Index person) const {
  static const std::optional<GuestLimits> none;
  const auto invite = facts_[person].invite;
  const CreateInvite* made = invite ? graph_[*invite].as<CreateInvite>() : nullptr;
  return made ? made->guest : none;
}

Result<> History::admit(const Change& change) {
  std::vector<Index> parents;
  for (const Hash& parent : change.parents()) parents.push_back(*graph_.find(parent));

  const Examiner examined(*this, change, parents);
  if (examined.facts.author == Role::none) return fail("this key is not part of the network");
  if (examined.facts.author == Role::guest) return fail("guests cannot change the network");

  const Index index = graph_.add(change, std::move(parents));
  facts_.push_back(examined.facts);
  if (examined.grantee) grants_[*examined.grantee].push_back(index);
  return {};
}

void History::catch_up(const History& later) {
  const Index first = graph_.size();
  for (Index index = first; index < later.graph_.size(); ++index) {
    graph_.add(later.graph_[index], later.graph_.parents(index));
    facts_.push_back(later.facts_[index]);
  }
  for (const auto& [key, granted] : later.grants_) {
    for (auto index = std::ranges::lower_bound(granted, first); index != granted.end(); ++index)
      grants_[key].push_back(*index);
  }
}

}  // namespace klv::netstate
