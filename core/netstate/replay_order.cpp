#include "core/netstate/replay_order.h"

#include <limits>

namespace klv::netstate {

std::vector<Index> replay_order(const Graph& graph, const Rights& rights) {
  // The hash's first bytes are at hand in the key, so that sorting seldom has to follow a pointer.
  struct Key {
    uint32_t depth;
    uint64_t hash_start;
    Index index;
  };
  std::vector<Key> keys(graph.size());
  for (Index i = 0; i < graph.size(); ++i)
    keys[i] = {graph.depth(i), load_be<uint64_t>(graph[i].hash().bytes.data()), i};
  std::ranges::sort(keys, [&](const Key& a, const Key& b) {
    if (const auto order = std::tie(a.depth, a.hash_start) <=> std::tie(b.depth, b.hash_start); order != 0)
      return order < 0;
    return graph[a.index].hash() < graph[b.index].hash();
  });

  // For each change, the place among `keys` of the first authority that had seen it.
  std::vector<uint32_t> witness(graph.size(), std::numeric_limits<uint32_t>::max());
  std::vector<std::pair<uint32_t, uint32_t>> witness_and_place(graph.size());
  for (uint32_t place = graph.size(); place-- > 0;) {
    const Index change = keys[place].index;
    if (rights.has_authority(change)) witness[change] = place;
    for (Index parent : graph.parents(change)) witness[parent] = std::min(witness[parent], witness[change]);
    witness_and_place[place] = {witness[change], place};
  }
  std::ranges::sort(witness_and_place);

  std::vector<Index> order;
  order.reserve(witness_and_place.size());
  for (const auto& [_, place] : witness_and_place) order.push_back(keys[place].index);
  return order;
}

}  // namespace klv::netstate
