#pragma once

#include <functional>

#include "core/netstate/change.h"

namespace klv::agent {

/// Changes in their binary form, as a member or another node sends them, made ready for a log in steps that
/// need no lock. Each counts once; one that the log holds already is never decoded or verified, nor is one
/// with an ancestor that is neither held nor in the batch. A batch therefore costs what it adds, not what it
/// repeats or what could never be taken in.
class ChangeBatch {
 public:
  /// Hashes the parts, and reads their parents. The batch points into the bytes of the parts.
  explicit ChangeBatch(std::span<const ByteView> parts);

  bool empty() const { return parts_.empty(); }

  /// Forgets those that `is_held`: the only step that needs the log.
  void drop_held(const std::function<bool(const Hash&)>& is_held);

  /// Drops those that cannot reach the log, then decodes and verifies the rest, spread over the processor's
  /// cores. The first that fails to decode refuses the whole batch, with its reason.
  Result<> check();

  /// Those that verified, once `check` has run.
  const std::vector<netstate::Change>& changes() const { return changes_; }
  /// Those whose signatures failed.
  size_t rejected() const { return rejected_; }
  /// Those with an ancestor that is nowhere to be found.
  size_t orphans() const { return orphans_; }

 private:
  struct Part {
    /// Nothing if the part is too short to be a change; decoding then refuses it.
    std::optional<Hash> hash;
    /// Those that the log lacks, once `drop_held` has run. Nothing if they cannot be read.
    std::optional<std::vector<Hash>> parents;
    ByteView bytes;
  };

  void drop_orphans();

  std::vector<Part> parts_;
  std::vector<netstate::Change> changes_;
  size_t rejected_ = 0;
  size_t orphans_ = 0;
};

}  // namespace klv::agent
