#include "core/netstate/testing/random_history.h"

#include "core/base/binary.h"
#include "core/base/lookup.h"
#include "core/netstate/addresses.h"
#include "core/netstate/guest_view.h"

namespace klv::netstate::testing {
namespace {

const std::vector<std::string> admins{"admin", "admin 2", "admin 3"};
const std::vector<std::string> nodes{"node", "node 2", "node 3"};
const std::vector<std::string> names{"wiki", "chat"};

class Cast {
 public:
  explicit Cast(const Dice& dice) : dice_(dice) {}

  void act(Story& story) {
    story.clock = dice_(1000);
    const State& state = story.state();
    // The first admin and the first node act most and are removed least, or little would be left standing.
    const std::string admin = dice_(2) ? pick(admins) : "admin", node = dice_(2) ? pick(nodes) : "node";
    const std::string device = pick(devices_);
    const PublicKey device_key = Story::key(device), node_key = Story::key(node);
    const auto person = state.devices.contains(device_key) ? std::optional(story.user(device)) : std::nullopt;

    switch (dice_(24)) {
      case 0:
      case 1: return sign(story, "root", AddAdmin{Story::key(dice_(8) ? admin : device)});
      case 2: return sign(story, "root", RemoveAdmin{Story::key(victim(admins))});
      case 3:
      case 4: return sign(story, admin, story.node_named(dice_(8) ? node : device));
      case 5: return sign(story, admin, RemoveNode{Story::key(victim(nodes))});
      case 6: return sign(story, admin, SetPool{node_key, free_pool(state, node_key, 20 + dice_(4)).value()});
      case 7: return sign(story, node, NodeUpdate{{admin}});
      case 8: return sign(story, admin, Settings{{fmt::format("10.0.0.{}", dice_(256))}});
      case 9: return sign(story, admin, RevokeDevice{device_key});
      case 10: return sign(story, admin, RevokeUser{person.value_or(UserId())});
      case 11: return sign(story, admin, RevokeInvite{tickets_.empty() ? InviteId() : pick(tickets_).id});
      case 12:
        return sign(story, admin, SetName{pick(names), dice_(2) ? device_key : node_key, {}, {}, true});
      case 13:
      case 14: return sign(story, device, SetName{pick(names), device_key, {}, {}, true});
      case 15: return sign(story, dice_(2) ? admin : device, RemoveName{pick(names)});
      case 16: return invite(story, dice_(2) ? admin : device, {.node = node_key, .user = person});
      case 17:
        return invite(story, admin, {.node = node_key, .uses = 2, .guest = GuestLimits{{}, {device_key}}});
      case 18: return invite(story, admin, {.node = node_key, .uses = 3});
      default: return join(story);
    }
  }

 private:
  template <class T>
  T pick(const std::vector<T>& from) {
    return from[dice_(from.size())];
  }

  std::string victim(const std::vector<std::string>& from) { return dice_(4) ? from[1 + dice_(2)] : from[0]; }

  /// A stranger's or a guest's attempt is refused, and leaves nothing behind.
  static void sign(Story& story, std::string_view author, Operation operation) {
    std::ignore = story.log.append(Story::secret(author), std::move(operation), story.clock);
  }

  void invite(Story& story, std::string_view maker, CreateInvite terms) {
    const Role role = story.role(maker);
    if (role == Role::admin || role == Role::member)
      tickets_.push_back(story.invite(maker, std::move(terms)));
  }

  /// The node checks nothing: now and then the invite is spent, or the device has joined before.
  void join(Story& story) {
    if (tickets_.empty()) return;
    auto usable = tickets_;
    std::erase_if(usable, [&](const Ticket& ticket) {
      const Invite* invite = lookup(story.state().invites, ticket.id);
      return !invite || !invite->is_active(Story::now);
    });
    const Ticket ticket = pick(!usable.empty() && dice_(8) ? usable : tickets_);
    const auto node = story.state().nodes.find(ticket.node);
    if (node == story.state().nodes.end()) return;
    devices_.push_back(dice_(8) ? fmt::format("device {}", devices_.size()) : pick(devices_));
    sign(story, std::string(node->second.name),
         Join{Story::request(ticket, devices_.back()),
              free_address_in(story.state(), *node->second.pool).value()});
  }

  const Dice& dice_;
  std::vector<std::string> devices_{"laptop"};
  std::vector<Ticket> tickets_;
};

}  // namespace

Story random_history(const Dice& dice, size_t steps) {
  Story all;
  std::vector<Story> copies(3, all);
  Cast cast(dice);
  for (size_t step = 0; step < steps; ++step) {
    Story& copy = copies[dice(copies.size())];
    if (dice(2)) copy.merge(copies[dice(copies.size())]);
    cast.act(copy);
  }
  for (const Story& copy : copies) all.merge(copy);
  return all;
}

std::string describe(const State& state) {
  std::string text;
  const auto line = [&](std::string_view kind, const auto&... values) {
    text += fmt::format("{} {}\n", kind, hex::encode(encode(values...)));
  };
  line("network", state.id, state.name, state.subnet, state.owner, state.created, state.last_change);
  line("settings", state.settings, state.settings_origin);
  for (const auto& key : state.admins) line("admin", key);
  for (const auto& [key, n] : state.nodes)
    line("node", key, n.origin, n.contact_origin, n.pool, n.former_pools);
  for (const auto& [id, user] : state.users) line("user", id, user.name, user.guest);
  for (const auto& [key, device] : state.devices)
    line("device", key, device.origin, device.user, device.guest);
  for (const auto& [id, i] : state.invites) line("invite", id, i.terms, i.used, i.revoked, i.lapsed);
  for (const auto& [name, record] : state.names) line("name", name, record.origin);
  for (const auto& hash : state.ignored) line("ignored", hash);
  for (const auto& key : state.former_keys) line("former key", key);
  for (Ipv4 address : std::set(state.former_addresses.begin(), state.former_addresses.end()))
    line("former address", address);
  return text;
}

std::optional<std::string> broken_promise(const Log& log) {
  const State& state = *log.state();
  std::set<PublicKey> keys = state.admins;
  std::set<WgPublicKey> wg_keys;
  std::set<Ipv4> addresses;
  const auto is_unique = [&](const auto& entry) {
    const auto& [key, record] = entry;
    return keys.insert(key).second && wg_keys.insert(record.wg).second &&
           addresses.insert(record.address).second && state.subnet.contains(record.address);
  };
  if (!std::ranges::all_of(state.nodes, is_unique) || !std::ranges::all_of(state.devices, is_unique)) {
    return "a key or an address is held twice";
  }
  for (const auto& [key, node] : state.nodes) {
    for (const auto& [other_key, other] : state.nodes) {
      if (key != other_key && node.pool && other.pool && node.pool->overlaps(*other.pool))
        return "two pools overlap";
    }
  }
  for (const auto& [text, name] : state.names) {
    if (!state.address_of(name.entry.target)) return "a name points to nobody";
  }
  for (const auto& entry : state.devices) {
    // Named apart, since the analyzer loses bindings that a lambda captures.
    const auto& key = entry.first;
    const auto& device = entry.second;
    if (!state.users.contains(device.user)) return "a device belongs to nobody";
    if (!device.guest) continue;
    const auto seen = guest_state(log.changes_for(key), key);
    if (!seen) return seen.error().message;
    const auto exits =
        std::ranges::count_if(state.nodes, [&](const auto& n) { return device.guest->allows_exit(n.first); });
    const auto open = std::ranges::count_if(
        state.names, [&](const auto& n) { return state.may_open(key, n.second.entry); });
    if (std::ssize(seen->nodes) != exits || std::ssize(seen->names) != open ||
        seen->settings != state.settings) {
      return "a guest sees another network";
    }
  }
  return std::nullopt;
}

}  // namespace klv::netstate::testing
