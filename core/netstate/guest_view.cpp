/*
 * Builds the part of the log that one guest may see, reads such a part back into a state, and
 * chooses between the states that several servers gave. The building side has the full history and
 * quotes each change with the grants behind its author. The reading side has only those changes:
 * it checks network and signatures first, then rebuilds the roles from the root down and ignores
 * changes whose author lacks the role. The choice compares finished states and returns an index
 * into the list, or nothing if the guest should keep what it holds.
 */
#include "core/netstate/guest_view.h"

#include <numeric>

#include "core/base/lookup.h"
#include "core/netstate/records.h"

namespace klv::netstate {
namespace {

/// Gathers changes together with the proof of each one's author.
class Quotation {
 public:
  Quotation(const History& history, const State& state)
      : history_(history), graph_(history.graph()), state_(state) {}

  void add_proven(const Hash& hash) { add_proven(*graph_.find(hash)); }

  // Adds the change, then the grant that gave its author a role, and so on up the chain. For a
  // device that joined through a node, this quotes the join, the node's addition and the addition
  // of the admin who signed that.
  void add_proven(Index change) {
    add(change);
    const PublicKey& author = graph_[change].author();
    const Role role = history_.facts(change).author;
    // A member signs only names that point to itself, and a name is quoted only with its target.
    if (role == Role::root || role == Role::member || !proven_.insert(author).second) return;
    // A current node is proven by the addition that its present entry came from, which matters if
    // it was removed and added again.
    if (const Node* node = lookup(state_.nodes, author)) return add_proven(node->origin);

    // Admins and former nodes have no entry in the state's nodes, so their grant is looked up in
    // the log, oldest first.
    add_proven(first_that_counts([&](const Change& other) {
      return role == Role::admin ? names<AddAdmin>(other, author) : names<AddNode>(other, author);
    }));
    // Or the guest would take a removed node for one of its exits.
    if (role == Role::node)
      add_proven(first_that_counts([&](const Change& other) { return names<RemoveNode>(other, author); }));
  }

  /// For a change whose hash stands in a proven one.
  void add(Index change) { quoted_.insert(change); }

  std::vector<Change> changes() const {
    std::vector<Change> changes;
    changes.reserve(quoted_.size());
    for (Index index : quoted_) changes.push_back(graph_[index]);
    return changes;
  }

 private:
  template <class T>
  static bool names(const Change& change, const PublicKey& key) {
    return change.as<T>() && change.as<T>()->key == key;
  }

  /// There is one: the author of a change that counts had its role from a change that counts.
  Index first_that_counts(auto matches) const {
    // The loop has no bound of its own and ends only because of that guarantee. Index 0 is the
    // genesis.
    Index index = 0;
    while (!matches(graph_[index]) || state_.ignored.contains(graph_[index].hash())) ++index;
    return index;
  }

  const History& history_;
  const Graph& graph_;
  const State& state_;
  // Starts with the genesis, which the reader needs to begin a state. The set drops repeats and
  // keeps the order of arrival, so later updates still follow earlier ones.
  std::set<Index> quoted_{0};
  // Authors whose grants are already quoted, so that each chain is followed once.
  std::set<PublicKey> proven_;
};

/// The removals of the nodes that the guest may no longer leave through. Most networks have few former
/// nodes, and the search starts where the earliest of them was added.
std::vector<Index> removals_of_former_exits(const History& history, const State& state,
                                            const GuestLimits& limits) {
  std::set<PublicKey> gone;
  Index first = history.graph().size();
  const auto consider = [&](const PublicKey& key) {
    // A key that was removed and then added again is a node now, and its old removal is not
    // quoted.
    if (state.nodes.contains(key) || !state.former_keys.contains(key)) return;
    for (Index grant : history.grants(key)) {
      // A key may have been granted another role, so only its grants as a node count.
      if (history.facts(grant).grants != Role::node) continue;
      gone.insert(key);
      first = std::min(first, grant);
    }
  };
  // With no exits listed, each former key is considered, not just the named ones.
  if (limits.exits.empty()) {
    std::ranges::for_each(state.former_keys, consider);
  } else {
    std::ranges::for_each(limits.exits, consider);
  }
  std::vector<Index> removals;
  // If no key qualified, the start is still the graph's size and nothing is scanned.
  for (Index index = first; index < history.graph().size(); ++index) {
    const Change& change = history.graph()[index];
    const auto* removal = change.as<RemoveNode>();
    if (removal && gone.contains(removal->key) && !state.ignored.contains(change.hash()))
      removals.push_back(index);
  }
  return removals;
}

/// Reads a view whose signatures hold, from the root's changes down to the members'.
class ViewReader {
 public:
  ViewReader(std::span<const Change> view, const Change& genesis)
      : view_(view), state_(state_begun_by(genesis)) {}

  Result<State> read(const PublicKey& guest) && {
    // The passes below depend on their order, not on that of the view: each one admits authors by
    // the sets that earlier passes filled. Admins come first, since nodes, settings and removals
    // are accepted only from them.
    const std::set<PublicKey> root{state_.owner};
    for_each<AddAdmin>(root, [&](const Change&, const AddAdmin& admin) { admins_.insert(admin.key); });
    for_each<AddNode>(admins_, [&](const Change& change, const AddNode& node) {
      state_.nodes.emplace(node.key, node_added_by(change));
    });
    for_each<NodeUpdate>(state_.nodes, [&](const Change& change, const NodeUpdate& contact) {
      // The author is the node itself, so a node can change no contact but its own. The last
      // update in the view wins.
      state_.nodes.at(change.author()).contact = contact;
    });
    const auto add_device = [&](const Change& change, const auto&) {
      state_.devices.emplace(device_brought_by(change)->key, device_added_by(change));
    };
    for_each<AddDevice>(admins_, add_device);
    for_each<Join>(state_.nodes, add_device);
    // Removals wait until the joins are read. A guest that came in through a node removed since
    // keeps its device, because that node still counted as an author when its join was taken.
    for_each<RemoveNode>(admins_, [&](const Change&, const RemoveNode& node) {
      state_.nodes.erase(node.key);
      state_.former_keys.insert(node.key);
    });
    for_each<Settings>(admins_, [&](const Change& change, const Settings& settings) {
      state_.settings = settings;
      state_.settings_origin = change.hash();
    });

    const auto limits = limits_of(guest);
    if (!limits) return fail("this copy does not show this device as a guest of the network");
    // The limits are set before the lists are trimmed, and the name checks further down rely on
    // both.
    state_.devices.at(guest).guest = limits;
    // Nodes that were quoted only to prove a join, such as the one that let the guest in, drop out
    // here.
    std::erase_if(state_.nodes, [&](const auto& node) { return !limits->allows_exit(node.first); });
    // The guest's own device is kept whether or not its limits list it.
    std::erase_if(state_.devices, [&](const auto& device) {
      return device.first != guest && !limits->allows_device(device.first);
    });

    for (const Change& change : view_) {
      const auto* entry = change.as<SetName>();
      if (!entry || !(admins_.contains(change.author()) || change.author() == entry->target)) continue;
      // The target must still have an address after the trimming, so a name for a device outside
      // the guest's reach is left out.
      if (!state_.address_of(entry->target) || !state_.may_open(guest, *entry)) continue;
      state_.names.emplace(entry->name, Name{*entry, change.time(), change.hash()});
      state_.last_change = std::max(state_.last_change, change.time());
    }
    return std::move(state_);
  }

 private:
  template <class T>
  void for_each(const auto& authors, auto take) {
    for (const Change& change : view_) {
      if (!change.as<T>() || !authors.contains(change.author())) continue;
      take(change, *change.as<T>());
      // Only changes that were accepted move this time forward.
      state_.last_change = std::max(state_.last_change, change.time());
    }
  }

  template <class T>
  const Change* find(const auto& id) const {
    const auto found = std::ranges::find(view_, Hash{id.bytes}, &Change::hash);
    // A hash that belongs to another kind of operation gives null, as a missing one does.
    return found != view_.end() && found->template as<T>() ? &*found : nullptr;
  }

  /// The invite that the join with that hash redeemed.
  const Change* invite_of(const auto& join_id) const {
    const Change* join = find<Join>(join_id);
    if (!join) return nullptr;
    const JoinRequest& request = join->as<Join>()->request;
    const Change* invite = find<CreateInvite>(request.invite);
    // The request names the invite by hash and also carries its key, and both must agree.
    return invite && invite->as<CreateInvite>()->key == request.invite_key ? invite : nullptr;
  }

  // A phone that joined by an invite for an existing person leads to that invite, then to the
  // person's first join, then to the invite that holds the limits. A device that an admin added
  // directly has no join, and gets none.
  std::optional<GuestLimits> limits_of(const PublicKey& guest) const {
    const Device* device = lookup(state_.devices, guest);
    const Change* invite = device ? invite_of(device->origin) : nullptr;
    // Only the first invite's author is checked, since the second is reached through hashes that
    // start in the first.
    if (!invite || !admins_.contains(invite->author())) return std::nullopt;
    if (const auto& person = invite->as<CreateInvite>()->user) invite = invite_of(*person);
    return invite ? invite->as<CreateInvite>()->guest : std::nullopt;
  }

  std::span<const Change> view_;
  State state_;
  std::set<PublicKey> admins_;
};

}  // namespace

std::vector<Change> guest_view(const History& history, const State& state, const PublicKey& guest) {
  // The guest must be a device in the state that came by a join and has limits; the lines below
  // dereference all of these.
  const Device& self = state.devices.at(guest);
  Quotation view(history, state);

  const Facts& joined = history.facts(*history.graph().find(self.origin));
  view.add_proven(self.origin);
  view.add_proven(*joined.invite);
  // The limits stand in the invite that brought the person's first device.
  view.add(*joined.person);
  view.add(*history.facts(*joined.person).invite);

  for (const auto& [key, node] : state.nodes) {
    if (!self.guest->allows_exit(key)) continue;
    view.add_proven(node.origin);
    if (node.contact_origin) view.add_proven(*node.contact_origin);
  }
  // Then a view that lacks an exit without its removal was held back, and the guest keeps the exit.
  for (Index removal : removals_of_former_exits(history, state, *self.guest)) view.add_proven(removal);
  for (const PublicKey& key : self.guest->reach) {
    // A device on the list that has been revoked is skipped, so it vanishes from the guest's next
    // view.
    if (const Device* device = lookup(state.devices, key)) view.add_proven(device->origin);
  }
  for (const auto& [text, name] : state.names) {
    if (state.may_open(guest, name.entry)) view.add_proven(name.origin);
  }
  if (state.settings_origin) view.add_proven(*state.settings_origin);
  return view.changes();
}

Result<State> guest_state(std::span<const Change> view, const PublicKey& guest) {
  const auto genesis = std::ranges::find_if(view, [](const Change& change) { return change.as<Genesis>(); });
  if (genesis == view.end()) return fail("no genesis");
  if (std::ranges::any_of(view,
                          [&](const Change& change) { return change.network() != genesis->network(); })) {
    return fail("a change is for another network");
  }
  // The list is shorter if even one signature failed, and then the whole view is refused, not just
  // that change.
  if (verified(view).size() != view.size()) return fail("a change has a bad signature");
  return ViewReader(view, *genesis).read(guest);
}

std::optional<PublicKey> passed_over(const State& view, std::span<const ServedView> views,
                                     const State& held) {
  for (const auto& [key, node] : held.nodes) {
    // A server that answered is never passed over, even if the view lacks it.
    const bool answered = std::ranges::find(views, key, &ServedView::server) != views.end();
    if (!answered && !view.nodes.contains(key) && !view.former_keys.contains(key)) return key;
  }
  return std::nullopt;
}

// Works on indices, since the caller needs the place in its own list. Servers shown as removed go
// first, then views that pass over a silent server, and the count of drops decides among the rest.
std::optional<size_t> chosen_view(std::span<const ServedView> views, const State& held) {
  const auto removed = [&](const ServedView& view) {
    return std::ranges::any_of(
        views, [&](const ServedView& other) { return other.state->former_keys.contains(view.server); });
  };
  std::vector<size_t> candidates;
  for (size_t i = 0; i < views.size(); ++i) {
    if (!removed(views[i])) candidates.push_back(i);
  }
  // Views can remove each other's servers only where those servers were added again since.
  if (candidates.empty()) {
    candidates.resize(views.size());
    std::iota(candidates.begin(), candidates.end(), 0);
  }
  std::erase_if(candidates, [&](size_t i) { return passed_over(*views[i].state, views, held).has_value(); });
  if (candidates.empty()) return std::nullopt;

  // Only the remaining candidates have a say, so a view already ruled out cannot count against a
  // server.
  const auto times_dropped = [&](size_t candidate) {
    return std::ranges::count_if(candidates, [&](size_t other) {
      return !views[other].state->nodes.contains(views[candidate].server);
    });
  };
  // The minimum found is the first of equals. If the first of three views is dropped by the
  // second, and the others by none, the counts are 1, 0, 0 and the second is taken.
  return *std::ranges::min_element(candidates, {}, times_dropped);
}

}  // namespace klv::netstate
