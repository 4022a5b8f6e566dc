#pragma once

#include <functional>

#include "core/netstate/change.h"
#include "core/proto/credentials.h"

namespace klv::agent {

/// The changes that a sync brings, made ready for the log in steps that need no lock: the signer is
/// checked before any change costs anything, each change counts once, and those that the log holds already
/// are never decoded or verified. An upload therefore costs what it adds, not what it repeats.
class Upload {
 public:
  /// Checks the form of the request and hashes its changes. The upload points into `body`.
  static Result<Upload> read(ByteView body);

  const proto::Credentials& credentials() const { return credentials_; }
  bool empty() const { return parts_.empty(); }

  /// Forgets those that `is_held`: the only step that needs the log.
  void drop_held(const std::function<bool(const Hash&)>& is_held);

  /// Decodes and verifies the rest, spread over the processor's cores. The first that fails to decode
  /// refuses the whole upload, with its reason.
  Result<> check();

  /// Those that verified, once `check` has run.
  const std::vector<netstate::Change>& changes() const { return changes_; }
  /// Those whose signatures failed.
  size_t rejected() const { return rejected_; }

 private:
  struct Part {
    /// Nothing if the part is too short to be a change; decoding then refuses it.
    std::optional<Hash> hash;
    ByteView bytes;
  };

  proto::Credentials credentials_;
  std::vector<Part> parts_;
  std::vector<netstate::Change> changes_;
  size_t rejected_ = 0;
};

}  // namespace klv::agent
