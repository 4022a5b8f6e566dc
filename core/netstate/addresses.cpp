#include "core/netstate/addresses.h"

#include "core/base/binary.h"
#include "core/base/lookup.h"
#include "core/crypto/random.h"
#include "core/netstate/limits.h"

namespace klv::netstate {
namespace {

/// In ascending order.
std::vector<Ipv4> addresses_in_use(const State& state) {
  std::vector<Ipv4> used;
  used.reserve(state.devices.size() + state.nodes.size());
  for (const auto& [key, device] : state.devices) used.push_back(device.address);
  for (const auto& [key, node] : state.nodes) used.push_back(node.address);
  std::ranges::sort(used);
  return used;
}

std::vector<Subnet4> pools_of_others(const State& state, const std::optional<PublicKey>& than) {
  std::vector<Subnet4> pools;
  for (const auto& [key, node] : state.nodes) {
    if (key == than || !node.pool) continue;
    pools.push_back(*node.pool);
    pools.insert(pools.end(), node.former_pools.begin(), node.former_pools.end());
  }
  return pools;
}

std::optional<Ipv4> next_address(const State& state, Subnet4 range, const std::vector<Subnet4>& reserved) {
  const auto used = addresses_in_use(state);
  const std::set<Ipv4> former(state.former_addresses.begin(), state.former_addresses.end());
  std::optional<Ipv4> second_hand;
  for (Ipv4 address(range.network.value + 1); is_host_of(range, address); ++address.value) {
    if (std::ranges::binary_search(used, address)) continue;
    if (std::ranges::any_of(reserved, [&](Subnet4 pool) { return pool.contains(address); })) continue;
    if (!former.contains(address)) return address;
    if (!second_hand) second_hand = address;
  }
  return second_hand;
}

}  // namespace

Subnet4 random_subnet() { return {Ipv4(10, 2 + random_below(254), 0, 0), 16}; }

std::optional<Ipv4> free_address(const State& state) {
  return next_address(state, state.subnet, pools_of_others(state, std::nullopt));
}

std::optional<Ipv4> free_address_in(const State& state, Subnet4 pool) {
  return next_address(state, pool, {});
}

std::optional<Subnet4> free_pool(const State& state, const PublicKey& node, uint8_t prefix) {
  if (prefix <= state.subnet.prefix || prefix > limits::longest_prefix) return std::nullopt;

  const auto taken = pools_of_others(state, node);
  const auto is_free = [&](Subnet4 pool) {
    return pool.network != state.subnet.network &&
           std::ranges::none_of(taken, [&](Subnet4 other) { return other.overlaps(pool); });
  };
  if (const Node* record = lookup(state.nodes, node); record && record->pool) {
    if (const auto around = Subnet4::of(record->pool->network, prefix); is_free(around)) return around;
  }

  // The devices of a removed node keep their addresses, and leave less room in the pool that they stand in.
  const auto used = addresses_in_use(state);
  std::optional<Subnet4> inhabited;
  for (Subnet4 pool{state.subnet.network, prefix}; state.subnet.contains(pool);
       pool.network.value += pool.size()) {
    if (!is_free(pool)) continue;
    const auto first = std::ranges::lower_bound(used, pool.network);
    if (first == used.end() || !pool.contains(*first)) return pool;
    if (!inhabited) inhabited = pool;
  }
  return inhabited;
}

Ipv6 ipv6_of(const NetworkId& network, const PublicKey& key) {
  const Hash prefix = Hash::of({encode_tagged("klv-ipv6-v1", network)});
  const Hash host = Hash::of({encode_tagged("klv-ipv6-v1", network, key)});
  Ipv6 address{{{0xfd}}};
  std::copy_n(prefix.bytes.begin(), 5, address.bytes.begin() + 1);
  std::copy_n(host.bytes.begin(), 10, address.bytes.begin() + 6);
  return address;
}

}  // namespace klv::netstate
