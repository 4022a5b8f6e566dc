/*
 * Derives from a network's state what this machine must provide for it, without touching the
 * system, so that the result can be compared with what is in place.
 */
#include "node/agent/desired.h"

namespace klv::agent {
namespace {

std::set<Ipv4> reach_of(const netstate::GuestLimits& guest, const netstate::State& state, Ipv4 node_address) {
  std::set<Ipv4> reach{node_address};
  for (const PublicKey& key : guest.reach) {
    const auto device = state.devices.find(key);
    // A key that is no longer among the devices has no address and is passed over.
    if (device != state.devices.end()) reach.insert(device->second.address);
  }
  return reach;
}

}  // namespace

Desired desired(const netstate::State& state, const PublicKey& node) {
  Desired wanted{.subnet = state.subnet};
  const auto listed = state.nodes.find(node);
  // An unlisted node wants no peers, address or exit, only the subnet.
  if (listed == state.nodes.end()) return wanted;

  const netstate::Node& record = listed->second;
  wanted.address = {record.address, state.subnet.prefix};
  wanted.exit = record.exit;
  for (const auto& [key, device] : state.devices) {
    if (device.guest) {
      // Skips the peer entry too, so such a guest cannot connect here at all.
      if (!device.guest->allows_exit(node)) continue;
      wanted.guests[device.address] = reach_of(*device.guest, state, record.address);
    }
    wanted.peers[device.wg] = device.address;
  }
  return wanted;
}

}  // namespace klv::agent
