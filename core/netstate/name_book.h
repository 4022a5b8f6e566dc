#pragma once

#include "core/netstate/rights.h"

namespace klv::netstate {

/// Who holds each name. It is given the changes in the order of the replay, and says whether each one counts.
///
/// An admin's word holds over every member's that had not seen it. Two members' claims that had not seen each
/// other cancel, and the name is then an admin's to give: were it free, a fork would be a way to take it.
class NameBook {
 public:
  /// What a name points to: the change that set it, and the change that began its target.
  struct Holding {
    Index change;
    Index target;
  };

  NameBook(const Graph& graph, const Rights& rights) : graph_(graph), rights_(rights) {}

  /// Sets the name, or removes it where there is no `target`.
  void decree(std::string_view name, Index change, std::optional<Index> target);

  /// A member's `device` points the name at itself.
  bool claim(std::string_view name, Index change, Index device);
  bool release(std::string_view name, Index change, Index device);

  /// The names whose targets are still there.
  std::vector<Holding> holdings() const;

  /// The claims that counted until another cancelled them.
  const std::vector<Index>& cancelled() const { return cancelled_; }

 private:
  struct Entry {
    std::optional<Holding> holding;
    /// The change with which the present holder got it.
    Index held_since = 0;
    std::optional<Index> last_decree;
    /// The last member's change since then.
    std::optional<Index> last_claim;
    bool contested = false;
  };

  bool is_open_to_members(const Entry& entry, Index change) const;

  const Graph& graph_;
  const Rights& rights_;
  std::unordered_map<std::string_view, Entry> entries_;
  std::vector<Index> cancelled_;
};

}  // namespace klv::netstate
