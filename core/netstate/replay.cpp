/*
 * Turns a history into the network's state in two passes. The first walks the changes in replay
 * order, finds the grant that entitles each author, and lets the overload for the operation decide
 * whether the change counts. The second writes the nodes, then the records of the other changes,
 * then the names. Decisions build on earlier ones through `counts_`, `nodes_`, `invites_` and the
 * maps of holders, so a change must come after its parents.
 */
#include "core/netstate/replay.h"

#include <memory_resource>

#include "core/base/lookup.h"
#include "core/netstate/addresses.h"
#include "core/netstate/name_book.h"
#include "core/netstate/records.h"
#include "core/netstate/replay_order.h"

namespace klv::netstate {
namespace {

/// Decides, change by change, which ones count, and then writes down what is left standing. Nothing is taken
/// away on the way: `Rights` knows every removal beforehand.
class Replay {
 public:
  // Change 0 is read as the `Genesis`, so the history must not be empty.
  explicit Replay(const History& history)
      : history_(history),
        graph_(history.graph()),
        rights_(history),
        names_(graph_, rights_),
        state_(state_begun_by(graph_[0])),
        counts_(graph_.size()) {
    // A change takes at most one address and one WireGuard key, so neither table has to grow
    // later; the arena would not reuse the memory of an outgrown one.
    address_holders_.reserve(graph_.size());
    wg_holders_.reserve(graph_.size());
  }

  State run() && {
    for (Index change : replay_order(graph_, rights_)) counts_[change] = take(change);
    // A claim can be cancelled after `take` has returned true for it, so its flag is cleared here,
    // before `write` reads it.
    for (Index change : names_.cancelled()) counts_[change] = false;

    // Nodes go first, because `write_invite` looks in `state_.nodes` to tell whether an invite has
    // lapsed.
    for (auto& [grant, node] : nodes_) write_node(grant, std::move(node));
    for (Index change = 0; change < graph_.size(); ++change) write(change);
    for (const auto& holding : names_.holdings()) {
      const Change& change = graph_[holding.change];
      const SetName& entry = *change.as<SetName>();
      state_.names.emplace(entry.name, Name{entry, change.time(), change.hash()});
    }
    return std::move(state_);
  }

 private:
  /// A change whose author had the right to make it.
  struct Step {
    Index change;
    /// The change that gave the author its role.
    Index warrant;
  };

  struct InviteUse {
    // The grant that entitled the invite's author, so that a join can ask whether that role was
    // still in force.
    Index maker;
    uint32_t used = 0;
  };

  bool take(Index change) {
    if (change == 0) return true;
    // The overloads use facts such as `invite` without a check, so a change that does not fit must
    // stop here.
    const auto warrant = history_.facts(change).fits ? warrant_of(change) : std::nullopt;
    return warrant && std::visit([&](const auto& operation) { return take(operation, {change, *warrant}); },
                                 graph_[change].operation());
  }

  /// An admin that was added twice has two, but the same removals end them both.
  std::optional<Index> warrant_of(Index change) const {
    for (Index grant : history_.grants(graph_[change].author())) {
      const bool for_this_role = history_.facts(grant).grants == history_.facts(change).author;
      if (for_this_role && counts_[grant] && rights_.in_force(grant, change)) return grant;
    }
    return std::nullopt;
  }

  bool take(const AddNode& node, Step step) {
    if (!is_key_free(node.key, step.change) ||
        (node.pool && !is_pool_free(*node.pool, step.change, step.change)))
      return false;
    // This check comes last because it also writes: a node refused for its key or pool must not be
    // left holding an address.
    if (!occupy(node.address, node.wg, step.change)) return false;
    nodes_.emplace(step.change, node_added_by(graph_[step.change]));
    return true;
  }

  bool take(const SetPool& grown, Step step) {
    // A grant can also be a device's; the lookup in `nodes_` then finds nothing and the change is
    // refused.
    const auto grant = standing_grant(grown.node, step.change);
    Node* node = grant ? lookup(nodes_, *grant) : nullptr;
    if (!node) return false;
    if (node->pool == grown.pool) return true;
    // A pool may only be replaced by a larger one: after a pool of size 1024, one of 2048 can
    // pass, while a different one of 1024 is refused. The node's own pools don't count as a clash,
    // so the new range may cover the old.
    if ((node->pool && grown.pool.size() <= node->pool->size()) ||
        !is_pool_free(grown.pool, *grant, step.change))
      return false;
    // The old range stays the node's: joins may still take addresses from it, and other nodes
    // can't have it while this one stands.
    if (node->pool) node->former_pools.push_back(*node->pool);
    node->pool = grown.pool;
    return true;
  }

  bool take(const NodeUpdate&, Step step) {
    // The last update in replay order wins. It is kept under the grant and not the key, so a node
    // that is removed and added again starts without its old contact.
    contacts_[step.warrant] = step.change;
    return true;
  }

  bool take(const AddDevice& added, Step step) {
    return is_key_free(added.device.key, step.change) && occupy(added.address, added.device.wg, step.change);
  }

  bool take(const CreateInvite& invite, Step step) {
    const Facts& facts = history_.facts(step.change);
    if (facts.person && !(counts_[*facts.person] && rights_.person_in_force(*facts.person, step.change)))
      return false;
    // A member may invite only further devices of its own person. An invite for somebody new has
    // no person, which differs from the member's, and is refused too.
    if (facts.author == Role::member && facts.person != history_.facts(step.warrant).person) return false;
    const auto node = standing_grant(invite.node, step.change);
    if (!node || !nodes_.contains(*node)) return false;
    invites_.emplace(step.change, InviteUse{step.warrant});
    return true;
  }

  /// Expiry is the node's to check as it accepts: the time that a change claims decides nothing.
  bool take(const Join& join, Step step) {
    const Facts& facts = history_.facts(step.change);
    InviteUse* invite = lookup(invites_, *facts.invite);
    // With `uses` at 2, the joins that find `used` at 0 and 1 pass and the third is refused; with
    // `uses` at 0 none passes.
    if (!invite || invite->used == graph_[*facts.invite].as<CreateInvite>()->uses) return false;
    if (!rights_.in_force(*facts.invite, step.change) || !rights_.in_force(invite->maker, step.change) ||
        !rights_.person_in_force(*facts.person, step.change)) {
      return false;
    }
    // The warrant is the accepting node's own grant, so the address must lie in a present or
    // former pool of that very node.
    if (!any_pool(nodes_.at(step.warrant), [&](Subnet4 pool) { return is_host_of(pool, join.address); }))
      return false;
    const DeviceInfo& device = join.request.device;
    if (!is_key_free(device.key, step.change) || !occupy(join.address, device.wg, step.change)) return false;
    // Counted only once everything else has passed, so a refused join uses nothing up.
    ++invite->used;
    return true;
  }

  bool take(const Settings&, Step step) {
    settings_ = step.change;
    return true;
  }

  bool take(const SetName& entry, Step step) {
    // A member's claim points the name at the warrant, which is the grant of the device that
    // signed it.
    if (!rights_.has_authority(step.change)) return names_.claim(entry.name, step.change, step.warrant);
    const auto target = standing_grant(entry.target, step.change);
    // Without a standing target the name book is not touched, so whoever held the name before
    // keeps it.
    if (target) names_.decree(entry.name, step.change, target);
    return target.has_value();
  }

  bool take(const RemoveName& removal, Step step) {
    if (!rights_.has_authority(step.change)) return names_.release(removal.name, step.change, step.warrant);
    // This counts even if nobody holds the name: the decree still shuts out members' claims that
    // had not seen it.
    names_.decree(removal.name, step.change, std::nullopt);
    return true;
  }

  /// New admins and all removals have been settled by `Rights`.
  bool take(const auto&, Step) { return true; }

  /// The change that began the node or device `key`, if `change` had seen it and no removal of it.
  std::optional<Index> standing_grant(const PublicKey& key, Index change) const {
    for (Index grant : history_.grants(key)) {
      const Role role = history_.facts(grant).grants;
      if (counts_[grant] && (role == Role::node || is_device(role)) && graph_.precedes(grant, change) &&
          !rights_.ended_before(grant, change))
        return grant;
    }
    return std::nullopt;
  }

  /// Whether `change` may give the key its role. A key has one role for good, and of two concurrent grants
  /// the higher role's stands.
  bool is_key_free(const PublicKey& key, Index change) const {
    const bool for_node = history_.facts(change).grants == Role::node;
    return std::ranges::none_of(history_.grants(key), [&](Index other) {
      switch (history_.facts(other).grants) {
        case Role::root:
        // An admin's key is barred even if the grant was refused, has ended or comes later in the
        // replay.
        case Role::admin: return true;
        case Role::node:
          // A node's key may be given to a node again once the earlier grant has ended. For a
          // device, a node grant made with authority bars the key even after the node's removal,
          // unless the device's change came before that grant.
          return for_node ? counts_[other] && !rights_.ended_before(other, change)
                          : rights_.has_authority(other) && !graph_.precedes(change, other);
        // A device's key is spent for good: a revoked device needs a new one to come back.
        default: return bool(counts_[other]);
      }
    });
  }

  static bool any_pool(const Node& node, auto matches) {
    return (node.pool && matches(*node.pool)) || std::ranges::any_of(node.former_pools, matches);
  }

  bool is_pool_free(Subnet4 pool, Index for_node, Index change) const {
    // The former pools of other nodes are in the way as well, until those nodes have ended.
    return state_.subnet.contains(pool) && std::ranges::none_of(nodes_, [&](const auto& entry) {
             const auto& [grant, node] = entry;
             return grant != for_node &&
                    any_pool(node, [&](Subnet4 other) { return other.overlaps(pool); }) &&
                    !rights_.ended_before(grant, change);
           });
  }

  /// Gives both to `change`, if each is new or its holder had left by then.
  bool occupy(Ipv4 address, const WgPublicKey& wg, Index change) {
    const auto is_free = [&](const Index* holder) {
      return !holder || rights_.ended_before(*holder, change);
    };
    // Both holders are checked before either is written, so a refusal leaves the two maps as they
    // were.
    if (!is_host_of(state_.subnet, address) || !is_free(lookup(address_holders_, address.value)) ||
        !is_free(lookup(wg_holders_, wg)))
      return false;
    address_holders_[address.value] = wg_holders_[wg] = change;
    return true;
  }

  void write(Index index) {
    const Change& change = graph_[index];
    if (!counts_[index]) {
      state_.ignored.insert(change.hash());
      return;
    }
    // Only changes that count get this far, so an ignored one can't move the time.
    state_.last_change = std::max(state_.last_change, change.time());
    if (const auto* admin = change.as<AddAdmin>()) {
      (rights_.has_ended(index) ? state_.former_keys : state_.admins).insert(admin->key);
    } else if (is_device(history_.facts(index).grants)) {
      write_device(index);
    } else if (change.as<CreateInvite>()) {
      // An empty `settings_` equals no index, so the next branch runs at most once, for the last
      // settings that counted.
      write_invite(index);
    } else if (index == settings_) {
      state_.settings = *change.as<Settings>();
      state_.settings_origin = change.hash();
    }
  }

  void write_former(const PublicKey& key, Ipv4 address) {
    state_.former_keys.insert(key);
    state_.former_addresses.push_back(address);
  }

  void write_node(Index grant, Node node) {
    const PublicKey& key = graph_[grant].as<AddNode>()->key;
    if (rights_.has_ended(grant)) return write_former(key, node.address);
    // The update replaces the whole contact, so a field that it leaves empty does not keep its
    // value from the `AddNode`.
    if (const Index* update = lookup(contacts_, grant)) {
      node.contact = *graph_[*update].as<NodeUpdate>();
      node.contact_origin = graph_[*update].hash();
    }
    state_.nodes.emplace(key, std::move(node));
  }

  void write_device(Index grant) {
    const Change& change = graph_[grant];
    const Index person = *history_.facts(grant).person;
    Device device = device_added_by(change);
    // The id comes from the change that began the person, so all devices of one person share it.
    device.user = {graph_[person].hash().bytes};
    device.guest = history_.limits_of(person);

    // The person is written by its first device alone, and before the return below, since a person
    // can outlive that device.
    if (person == grant && !rights_.person_has_ended(person)) {
      const auto* join = change.as<Join>();
      state_.users.emplace(device.user, User{join ? join->request.user_name.value_or(device.name)
                                                  : change.as<AddDevice>()->user_name,
                                             device.guest});
    }
    const PublicKey& key = device_brought_by(change)->key;
    if (rights_.has_ended(grant)) return write_former(key, device.address);
    state_.devices.emplace(key, std::move(device));
  }

  void write_invite(Index index) {
    const Change& change = graph_[index];
    const auto& [maker, used] = invites_.at(index);
    const auto person = history_.facts(index).person;
    Invite invite{.terms = *change.as<CreateInvite>(),
                  .used = used,
                  .revoked = rights_.has_ended(index),
                  .created = change.time()};
    // The limits of a known person replace whatever the invite's own terms say about guests.
    if (person) invite.terms.guest = history_.limits_of(*person);
    invite.lapsed = rights_.has_ended(maker) || (person && rights_.person_has_ended(*person)) ||
                    !state_.nodes.contains(invite.terms.node);
    state_.invites.emplace(InviteId{change.hash().bytes}, std::move(invite));
  }

  const History& history_;
  const Graph& graph_;
  const Rights rights_;
  NameBook names_;
  State state_;

  // False until a change has been decided, so a grant that is still to come in the replay entitles
  // nobody.
  std::vector<bool> counts_;
  std::optional<Index> settings_;
  /// By the change that began each node or invite.
  std::unordered_map<Index, Node> nodes_;
  std::unordered_map<Index, Index> contacts_;
  std::unordered_map<Index, InviteUse> invites_;

  // Declared before the two maps that draw on it, so that it is destroyed after them.
  std::pmr::monotonic_buffer_resource arena_;
  std::pmr::unordered_map<uint32_t, Index> address_holders_{&arena_};
  std::pmr::unordered_map<WgPublicKey, Index, BytesHash> wg_holders_{&arena_};
};

}  // namespace

State replay(const History& history) { return Replay(history).run(); }

}  // namespace klv::netstate
