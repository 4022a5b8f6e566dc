/*
 * Turns a change that begins a network, a node or a device into the first form of its record,
 * which the caller then completes.
 */
#include "core/netstate/records.h"

namespace klv::netstate {

// Must be given a `Genesis`: the result of `as` is used without a check.
State state_begun_by(const Change& genesis) {
  const auto& [name, subnet] = *genesis.as<Genesis>();
  return {.id = genesis.network(),
          .name = name,
          .subnet = subnet,
          .owner = genesis.author(),
          .created = genesis.time()};
}

Node node_added_by(const Change& add_node) {
  const AddNode& node = *add_node.as<AddNode>();
  return {.name = node.name,
          .wg = node.wg,
          .contact = node.contact,
          .exit = node.exit,
          .address = node.address,
          .pool = node.pool,
          .origin = add_node.hash()};
}

// The pointer leads into `change`, so it is good only while that change lives.
const DeviceInfo* device_brought_by(const Change& change) {
  if (const auto* join = change.as<Join>()) return &join->request.device;
  if (const auto* added = change.as<AddDevice>()) return &added->device;
  return nullptr;
}

// `via` is the author of the join, and stays empty for an `AddDevice`.
Device device_added_by(const Change& change) {
  const DeviceInfo& info = *device_brought_by(change);
  const auto* join = change.as<Join>();
  return {.name = info.name,
          .wg = info.wg,
          .address = join ? join->address : change.as<AddDevice>()->address,
          .via = join ? std::optional(change.author()) : std::nullopt,
          .added = change.time(),
          .origin = change.hash()};
}

}  // namespace klv::netstate
