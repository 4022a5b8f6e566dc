#include "core/netstate/rights.h"

#include "core/base/lookup.h"
#include "core/base/overloaded.h"

namespace klv::netstate {

Rights::Rights(const History& history)
    : history_(history), graph_(history.graph()), authority_(graph_.size()) {
  take_authority(Role::root);
  take_authority(Role::admin);

  for (Index device = 0; device < graph_.size(); ++device) {
    const Facts& facts = history_.facts(device);
    if (!is_device(facts.grants)) continue;
    if (const auto* of_person = lookup(person_removals_, *facts.person)) {
      auto& removals = removals_[device];
      removals.insert(removals.end(), of_person->begin(), of_person->end());
    }
  }
}

void Rights::take_authority(Role role) {
  for (Index change = 0; change < graph_.size(); ++change) {
    const Facts& facts = history_.facts(change);
    if (facts.author != role || !facts.fits) continue;
    const auto entitles = [&](Index grant) {
      return history_.facts(grant).grants == role && in_force(grant, change);
    };
    if (role == Role::admin && std::ranges::none_of(history_.grants(graph_[change].author()), entitles))
      continue;
    authority_[change] = true;
    take_removal(change);
  }
}

void Rights::take_removal(Index removal) {
  const Facts& facts = history_.facts(removal);
  std::visit(Overloaded{
                 [&](const RemoveAdmin& admin) { remove_key(admin.key, Role::admin, removal); },
                 [&](const RemoveNode& node) { remove_key(node.key, Role::node, removal); },
                 [&](const RevokeDevice& device) {
                   for (Role role : {Role::member, Role::guest}) remove_key(device.key, role, removal);
                 },
                 [&](const RevokeUser&) { person_removals_[*facts.person].push_back(removal); },
                 [&](const RevokeInvite&) { removals_[*facts.invite].push_back(removal); },
                 [](const auto&) {},
             },
             graph_[removal].operation());
}

void Rights::remove_key(const PublicKey& key, Role role, Index removal) {
  for (Index grant : history_.grants(key)) {
    // An admin or a node can be added again, by a change that has seen the removal. A device cannot.
    const bool added_again = !is_device(role) && graph_.precedes(removal, grant);
    if (history_.facts(grant).grants == role && !added_again) removals_[grant].push_back(removal);
  }
}

bool Rights::seen_by_all(const Removals& removals, Index begun, Index change) const {
  const auto* found = lookup(removals, begun);
  return !found ||
         std::ranges::all_of(*found, [&](Index removal) { return graph_.precedes(change, removal); });
}

bool Rights::in_force(Index begun, Index change) const {
  return graph_.precedes(begun, change) && seen_by_all(removals_, begun, change);
}

bool Rights::person_in_force(Index person, Index change) const {
  return seen_by_all(person_removals_, person, change);
}

bool Rights::ended_before(Index begun, Index change) const {
  const auto* found = lookup(removals_, begun);
  return found &&
         std::ranges::any_of(*found, [&](Index removal) { return graph_.precedes(removal, change); });
}

}  // namespace klv::netstate
