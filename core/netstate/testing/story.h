#pragma once

#include "core/netstate/log.h"

namespace klv::netstate::testing {

/// An invite as its link carries it.
struct Ticket {
  InviteId id;
  SecretKey secret;
  PublicKey node;
};

/// A network with everybody's keys, for tests, fuzzers and benchmarks. Keys follow from names, so "ann" is
/// the same everywhere, and a copy of a story is a fork of its network. A step that the log refuses throws.
///
/// It begins with the keys "root" and "admin", the owner's device "laptop" and the node "node",
/// in 10.42.0.0/16.
class Story {
 public:
  static constexpr UnixTime now = 1'700'000'000;

  Story();

  static SecretKey secret(std::string_view name);
  static PublicKey key(std::string_view name) { return secret(name).public_key(); }
  static WgPublicKey wg(std::string_view name);

  Hash sign(std::string_view author, Operation operation);

  /// The next free address and pool.
  AddNode node_named(std::string_view name) const;
  Hash add_node(std::string_view name, std::string_view admin = "admin") {
    return sign(admin, node_named(name));
  }

  /// `terms` need no key or expiry; their node is "node" unless they name one.
  Ticket invite(std::string_view maker = "admin", CreateInvite terms = {});
  static JoinRequest request(const Ticket& ticket, std::string_view device);
  /// As an honest node accepts it.
  Hash join(const Ticket& ticket, std::string_view device, std::string_view node = "node");
  Hash add_member(std::string_view device) { return join(invite(), device); }

  Hash set_name(std::string_view author, std::string name, std::string_view target, bool guests = false);

  /// Takes in all that `other` has.
  Story& merge(const Story& other);

  /// Valid until the next step.
  const State& state() const { return *log.state(); }
  Role role(std::string_view name) const { return state().authority(key(name)); }
  UserId user(std::string_view device) const { return state().devices.at(key(device)).user; }
  bool counts(const Hash& change) const { return log.contains(change) && !state().ignored.contains(change); }

  Log log;
  /// The time that the next change claims. Varying it varies the hashes, and with them every tie-break.
  UnixTime clock = now;
};

}  // namespace klv::netstate::testing
