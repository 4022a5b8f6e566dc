#pragma once

#include "node/agent/desired.h"

namespace klv::agent {

/// The peers that the agent has put on the interface, and so the only ones that it may change or remove.
class ManagedPeers {
 public:
  /// Only a missing file counts as empty.
  static Result<ManagedPeers> load(const fs::path& state);

  const Peers& peers() const { return peers_; }

  /// Writes the file if `peers` differ from what it holds.
  Result<> store(Peers peers);

 private:
  fs::path file_;
  Peers peers_;
};

}  // namespace klv::agent
