#pragma once

#include <map>
#include <set>

#include "core/netstate/operations.h"
#include "core/netstate/role.h"

namespace klv::netstate {

// In these records `origin` is the change that proves the record, for a guest's view to quote.

struct Node {
  std::string name;
  WgPublicKey wg;
  NodeUpdate contact;
  /// Whether devices may leave to the internet through it.
  bool exit = false;
  Ipv4 address;
  /// Where the addresses of those who join through it come from.
  std::optional<Subnet4> pool;
  /// The pools that it has outgrown. They stay its own, since a join from one may still be on its way.
  std::vector<Subnet4> former_pools;
  Hash origin;
  /// The node's last update of `contact`.
  std::optional<Hash> contact_origin;
};

struct User {
  std::string name;
  /// Absent for a member.
  std::optional<GuestLimits> guest;
};

struct Device {
  std::string name;
  WgPublicKey wg;
  Ipv4 address;
  UserId user;
  /// Its person's limits; absent for a member.
  std::optional<GuestLimits> guest;
  /// The node that it joined through, which may have been removed since.
  std::optional<PublicKey> via;
  UnixTime added = 0;
  Hash origin;
};

struct Invite {
  /// For a known person, `terms.guest` is that person's.
  CreateInvite terms;
  uint32_t used = 0;
  bool revoked = false;
  /// Its maker's right has ended, or its person or its node is gone.
  bool lapsed = false;
  UnixTime created = 0;

  bool is_active(UnixTime now) const {
    return !revoked && !lapsed && used < terms.uses && now < terms.expires;
  }
};

struct Name {
  SetName entry;
  UnixTime set = 0;
  Hash origin;
};

/// What a set of changes amounts to. Whatever was removed or revoked is not in it, but for invites.
struct State {
  NetworkId id;
  std::string name;
  Subnet4 subnet;
  /// The root key.
  PublicKey owner;
  UnixTime created = 0;
  /// The latest time that a change which counts claims.
  UnixTime last_change = 0;

  std::set<PublicKey> admins;
  std::map<PublicKey, Node> nodes;
  std::map<UserId, User> users;
  std::map<PublicKey, Device> devices;
  std::map<InviteId, Invite> invites;
  std::map<std::string, Name> names;

  /// Empty while `settings_origin` is absent.
  Settings settings;
  std::optional<Hash> settings_origin;

  /// The changes that are in the log and have no effect.
  std::set<Hash> ignored;
  /// The keys and addresses of those who have left, whether or not they have come back.
  std::set<PublicKey> former_keys;
  std::vector<Ipv4> former_addresses;

  Role authority(const PublicKey& key) const;

  /// The address of a device or a node.
  std::optional<Ipv4> address_of(const PublicKey& key) const;

  /// Whether `device` may open the name. A guest needs both the name's flag and its target within reach.
  bool may_open(const PublicKey& device, const SetName& entry) const;

  /// The address for the device, if `node` may accept the request now.
  Result<Ipv4> check_join(const JoinRequest& request, const PublicKey& node, UnixTime now) const;
};

}  // namespace klv::netstate
