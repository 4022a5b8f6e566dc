#pragma once

#include <variant>
#include <vector>

#include "core/base/binary.h"
#include "core/base/ip.h"
#include "core/base/unix_time.h"
#include "core/crypto/hash.h"
#include "core/netstate/join_request.h"
#include "core/netstate/limits.h"

namespace klv::netstate {

/// The first change. Its author is the network's root key.
struct Genesis {
  std::string name;
  Subnet4 subnet;

  static auto fields(auto& self) { return std::tie(self.name, self.subnet); }
};

struct AddAdmin {
  PublicKey key;

  static auto fields(auto& self) { return std::tie(self.key); }
};

struct RemoveAdmin {
  PublicKey key;

  static auto fields(auto& self) { return std::tie(self.key); }
};

/// The part of a node's record that the node keeps up to date itself.
struct NodeUpdate {
  /// Each is "host:port", with or without "tls://" or "udp://" in front.
  std::vector<std::string> endpoints;
  std::optional<Hash> tls_pin;
  std::optional<std::string> country;
  std::optional<std::string> time_zone;

  bool operator==(const NodeUpdate&) const = default;
  static auto fields(auto& self) {
    return std::make_tuple(at_most<limits::endpoints>("endpoints", self.endpoints), std::ref(self.tls_pin),
                           std::ref(self.country), std::ref(self.time_zone));
  }
};

struct AddNode {
  PublicKey key;
  WgPublicKey wg;
  std::string name;
  NodeUpdate contact;
  bool exit = true;
  Ipv4 address;
  std::optional<Subnet4> pool;

  static auto fields(auto& self) {
    return std::tie(self.key, self.wg, self.name, self.contact, self.exit, self.address, self.pool);
  }
};

struct RemoveNode {
  PublicKey key;

  static auto fields(auto& self) { return std::tie(self.key); }
};

struct SetPool {
  PublicKey node;
  Subnet4 pool;

  static auto fields(auto& self) { return std::tie(self.node, self.pool); }
};

/// A new member with a first device, and no invite: how the owner enters before there is a node.
struct AddDevice {
  DeviceInfo device;
  std::string user_name;
  Ipv4 address;

  static auto fields(auto& self) { return std::tie(self.device, self.user_name, self.address); }
};

struct RevokeDevice {
  PublicKey key;

  static auto fields(auto& self) { return std::tie(self.key); }
};

struct RevokeUser {
  UserId user;

  static auto fields(auto& self) { return std::tie(self.user); }
};

struct GuestLimits {
  /// The nodes that the guest may use; every node when it is empty.
  std::vector<PublicKey> exits;
  /// The devices that the guest may reach.
  std::vector<PublicKey> reach;

  bool allows_exit(const PublicKey& node) const {
    return exits.empty() || std::ranges::count(exits, node) > 0;
  }
  bool allows_device(const PublicKey& device) const { return std::ranges::count(reach, device) > 0; }

  bool operator==(const GuestLimits&) const = default;
  static auto fields(auto& self) { return std::tie(self.exits, self.reach); }
};

struct CreateInvite {
  /// The public half of the invite's secret.
  PublicKey key;
  /// The one node that redeems it.
  PublicKey node;
  UnixTime expires = 0;
  uint32_t uses = 1;
  /// The known person who gains a device. That person's role and limits then hold, whatever `guest` says.
  std::optional<UserId> user;
  /// Absent for a member.
  std::optional<GuestLimits> guest;

  static auto fields(auto& self) {
    return std::tie(self.key, self.node, self.expires, self.uses, self.user, self.guest);
  }
};

struct RevokeInvite {
  InviteId invite;

  static auto fields(auto& self) { return std::tie(self.invite); }
};

/// Signed by the node that accepted the request.
struct Join {
  JoinRequest request;
  Ipv4 address;

  static auto fields(auto& self) { return std::tie(self.request, self.address); }
};

struct Settings {
  /// IP addresses.
  std::vector<std::string> dns;
  /// "udp" and "tls", in the order of preference.
  std::vector<std::string> transports;
  /// The parameter lines as the first node printed them. The log does not look inside.
  Bytes obfuscation;

  bool operator==(const Settings&) const = default;
  static auto fields(auto& self) {
    return std::make_tuple(at_most<limits::dns_servers>("DNS servers", self.dns),
                           at_most<limits::transports>("transports", self.transports),
                           std::ref(self.obfuscation));
  }
};

struct PortPair {
  uint16_t public_port = 0;
  uint16_t local_port = 0;

  static auto fields(auto& self) { return std::tie(self.public_port, self.local_port); }
};

struct SetName {
  /// Without ".internal".
  std::string name;
  /// A device or a node.
  PublicKey target;
  std::vector<PortPair> ports;
  /// The people who may open it; every member when it is absent.
  std::optional<std::vector<UserId>> access;
  bool guests = false;

  static auto fields(auto& self) {
    return std::tie(self.name, self.target, self.ports, self.access, self.guests);
  }
};

struct RemoveName {
  std::string name;

  static auto fields(auto& self) { return std::tie(self.name); }
};

/// An alternative's position is its tag on the wire.
using Operation =
    std::variant<Genesis, AddAdmin, RemoveAdmin, AddNode, RemoveNode, SetPool, NodeUpdate, AddDevice,
                 RevokeDevice, RevokeUser, CreateInvite, RevokeInvite, Join, Settings, SetName, RemoveName>;

static_assert(std::same_as<std::variant_alternative_t<6, Operation>, NodeUpdate>);
static_assert(std::same_as<std::variant_alternative_t<12, Operation>, Join>);

}  // namespace klv::netstate
