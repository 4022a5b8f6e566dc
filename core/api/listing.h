#pragma once

#include "core/netstate/state.h"

// The order in which people see a network's records. It is the same in every copy.

namespace klv::api {

/// The map's entries, ordered by what `rank` gives for each, and otherwise by their keys.
template <class Map>
std::vector<const typename Map::value_type*> sorted_by(const Map& map, auto rank) {
  std::vector<const typename Map::value_type*> entries;
  entries.reserve(map.size());
  for (const auto& entry : map) entries.push_back(&entry);
  std::ranges::sort(entries, {}, [&](const auto* entry) { return std::pair(rank(*entry), entry->first); });
  return entries;
}

using ListedNode = const std::pair<const PublicKey, netstate::Node>*;

/// By address, which puts the oldest first: a new server does not become anybody's default.
inline std::vector<ListedNode> listed_nodes(const netstate::State& state) {
  return sorted_by(state.nodes, [](const auto& entry) { return entry.second.address; });
}

inline auto listed_devices(const netstate::State& state) {
  return sorted_by(state.devices,
                   [](const auto& entry) { return std::pair(entry.second.added, entry.second.address); });
}

/// `wanted` if that is an exit, else the first exit.
inline Result<ListedNode> choose_exit(const netstate::State& state, const std::optional<PublicKey>& wanted) {
  auto exits = listed_nodes(state);
  std::erase_if(exits, [](ListedNode node) { return !node->second.exit; });
  if (exits.empty()) return fail("no exit node in the network yet");
  const auto found = std::ranges::find_if(exits, [&](ListedNode node) { return node->first == wanted; });
  return found != exits.end() ? *found : exits.front();
}

/// The name of the node, person or device with that key, if there still is one.
template <class Map>
std::optional<std::string> name_in(const Map& records, const std::optional<typename Map::key_type>& key) {
  const auto found = key ? records.find(*key) : records.end();
  return found != records.end() ? std::optional(found->second.name) : std::nullopt;
}

}  // namespace klv::api
