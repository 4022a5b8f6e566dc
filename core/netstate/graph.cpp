/*
 * Stores changes as vertices numbered by arrival, and answers ancestry questions from each
 * vertex's floor, or by a backward search where that cannot decide.
 */
#include "core/netstate/graph.h"

#include <queue>

#include "core/base/lookup.h"

namespace klv::netstate {

std::optional<Index> Graph::find(const Hash& hash) const {
  if (const Index* index = lookup(indices_, hash)) return *index;
  return std::nullopt;
}

std::vector<Hash> Graph::heads() const {
  std::vector<Hash> hashes;
  hashes.reserve(heads_.size());
  for (Index head : heads_) hashes.push_back((*this)[head].hash());
  // The set is in order of arrival, which differs between copies; sorting by hash makes equal
  // heads compare equal.
  std::ranges::sort(hashes);
  return hashes;
}

bool Graph::precedes(Index earlier, Index later) const {
  return earlier < later && (earlier < vertices_[later].floor || is_within(earlier, parents(later)));
}

bool Graph::is_within(Index earlier, std::span<const Index> tips) const {
  // Latest first, so that the paths which meet at a change come out together and it is visited once.
  std::priority_queue<Index> pending;
  // The start value is no vertex's index, so nothing counts as visited yet.
  for (Index visited = size();;) {
    for (Index tip : tips) {
      if (tip == earlier || earlier < vertices_[tip].floor) return true;
      // Parents have lower indices, so a tip below the one sought cannot descend from it.
      if (tip > earlier) pending.push(tip);
    }
    while (!pending.empty() && pending.top() == visited) pending.pop();
    if (pending.empty()) return false;
    visited = pending.top();
    tips = parents(visited);
  }
}

Index Graph::add(Change change, std::vector<Index> parents) {
  const Index index = size();
  Vertex vertex{std::move(change), std::move(parents)};
  for (Index parent : vertex.parents) {
    vertex.depth = std::max(vertex.depth, vertices_[parent].depth + 1);
    vertex.floor = std::max(vertex.floor, vertices_[parent].floor);
    heads_.erase(parent);
  }
  // No head is left once the parents are erased, so this change has seen all before it. The test
  // must precede the insert.
  if (heads_.empty()) vertex.floor = index;
  heads_.insert(heads_.end(), index);
  indices_.emplace(vertex.change.hash(), index);
  vertices_.push_back(std::move(vertex));
  return index;
}

}  // namespace klv::netstate
