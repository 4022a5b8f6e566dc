#include "core/netstate/state.h"

#include "core/base/lookup.h"
#include "core/netstate/addresses.h"

namespace klv::netstate {
namespace {

Result<> check_invite(const Invite& invite, const PublicKey& node, UnixTime now) {
  if (invite.revoked) return fail("this invite was revoked");
  if (invite.terms.node != node) return fail("this invite is for another server");
  if (invite.lapsed) return fail("this invite is no longer valid");
  if (now >= invite.terms.expires) return fail("this invite has expired");
  if (invite.used >= invite.terms.uses) return fail("this invite has already been used");
  return {};
}

}  // namespace

Role State::authority(const PublicKey& key) const {
  if (key == owner) return Role::root;
  if (admins.contains(key)) return Role::admin;
  if (nodes.contains(key)) return Role::node;
  if (const Device* device = lookup(devices, key)) return device->guest ? Role::guest : Role::member;
  return Role::none;
}

std::optional<Ipv4> State::address_of(const PublicKey& key) const {
  if (const Device* device = lookup(devices, key)) return device->address;
  if (const Node* node = lookup(nodes, key)) return node->address;
  return std::nullopt;
}

bool State::may_open(const PublicKey& device, const SetName& entry) const {
  const Device* opener = lookup(devices, device);
  if (!opener) return false;
  if (const auto& limits = opener->guest) {
    if (nodes.contains(entry.target)) return entry.guests && limits->allows_exit(entry.target);
    return entry.guests && (entry.target == device || limits->allows_device(entry.target));
  }
  return !entry.access || std::ranges::count(*entry.access, opener->user) > 0;
}

Result<Ipv4> State::check_join(const JoinRequest& request, const PublicKey& node, UnixTime now) const {
  const Invite* invite = lookup(invites, request.invite);
  if (!invite) return fail("this server does not know the invite (yet)");
  if (request.invite_key != invite->terms.key || !request.verify())
    return fail("the join request has a bad signature");
  KLV_TRY(check_invite(*invite, node, now));

  const DeviceInfo& device = request.device;
  if (authority(device.key) != Role::none || former_keys.contains(device.key))
    return fail("this device key is already known to the network");
  const auto has_that_key = [&](const auto& entry) { return entry.second.wg == device.wg; };
  if (std::ranges::any_of(devices, has_that_key) || std::ranges::any_of(nodes, has_that_key)) {
    return fail("this WireGuard key is already in the network");
  }

  const auto& pool = nodes.at(node).pool;
  const auto address = pool ? free_address_in(*this, *pool) : std::nullopt;
  if (!address) return fail("this server has no free address; ask an admin to make more room");
  return *address;
}

}  // namespace klv::netstate
