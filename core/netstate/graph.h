#pragma once

#include <set>
#include <unordered_map>

#include "core/netstate/change.h"

namespace klv::netstate {

/// A change's place in one copy's order of arrival, in which parents come first. It differs from copy to
/// copy, so no rule may depend on it.
using Index = uint32_t;

/// Changes, and which of them had seen which.
class Graph {
 public:
  Index size() const { return vertices_.size(); }
  const Change& operator[](Index index) const { return vertices_[index].change; }
  const std::vector<Index>& parents(Index index) const { return vertices_[index].parents; }
  /// The length of the longest path back to the first change.
  uint32_t depth(Index index) const { return vertices_[index].depth; }

  std::optional<Index> find(const Hash& hash) const;

  /// In hash order.
  std::vector<Hash> heads() const;

  /// Whether `earlier` is an ancestor of `later`. No change is its own.
  bool precedes(Index earlier, Index later) const;

  /// Whether `earlier` is one of `tips` or an ancestor of one.
  bool is_within(Index earlier, std::span<const Index> tips) const;

  /// `parents` are the indices of the change's parents.
  Index add(Change change, std::vector<Index> parents);

 private:
  struct Vertex {
    Change change;
    std::vector<Index> parents;
    uint32_t depth = 0;
    /// Every index below this is an ancestor. Most changes have seen all that arrived before them, so this
    /// answers most questions at once, and in linear memory whatever shape the graph has.
    Index floor = 0;
  };

  std::vector<Vertex> vertices_;
  std::unordered_map<Hash, Index, BytesHash> indices_;
  std::set<Index> heads_;
};

}  // namespace klv::netstate
