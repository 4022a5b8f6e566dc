#pragma once

#include "node/agent/interface.h"
#include "node/agent/state_files.h"

namespace klv::agent {

/// What has changed in memory and is still to reach the disk. It names things rather than holding their
/// values, so that whoever applies it writes what is true at that time.
struct Effects {
  /// Newly served networks, whose meta files are to be written.
  std::set<NetworkId> adopted;
  /// Networks to tear down, each with the address that the node had in it.
  std::map<NetworkId, std::optional<InterfaceAddress>> removed;
  /// Networks whose logs are to be saved.
  std::set<NetworkId> persist;
  bool shares_changed = false;
  bool left_changed = false;

  bool empty() const { return *this == Effects(); }

  void merge(Effects other) {
    adopted.merge(other.adopted);
    removed.merge(other.removed);
    persist.merge(other.persist);
    shares_changed |= other.shares_changed;
    left_changed |= other.left_changed;
  }

  bool operator==(const Effects&) const = default;
};

}  // namespace klv::agent
