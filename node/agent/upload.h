#pragma once

#include "core/proto/credentials.h"
#include "node/agent/change_batch.h"

namespace klv::agent {

/// The changes that a sync brings, with its signed head, which is checked before any change costs anything.
class Upload {
 public:
  /// Checks the form of the request and hashes its changes. The upload points into `body`.
  static Result<Upload> read(ByteView body);

  const proto::Credentials& credentials() const { return credentials_; }
  ChangeBatch& changes() { return changes_; }
  const ChangeBatch& changes() const { return changes_; }

 private:
  Upload(proto::Credentials credentials, ChangeBatch changes)
      : credentials_(std::move(credentials)), changes_(std::move(changes)) {}

  proto::Credentials credentials_;
  ChangeBatch changes_;
};

}  // namespace klv::agent
