#pragma once

#include <optional>
#include <string>

#include "core/crypto/hash.h"
#include "core/crypto/signing.h"
#include "core/crypto/wg_keys.h"

namespace klv::proto {

/// What a server tells of itself, so that another network can add it.
struct NodeRecord {
  std::string name;
  std::vector<std::string> endpoints;
  std::optional<Hash> tls_pin;
  WgPublicKey wg_key;
  std::optional<std::string> country;
  std::optional<std::string> time_zone;
  bool exit = false;

  /// The answer to "node-record": the fields, then the node's signature.
  Bytes signed_by(const SecretKey& node) const;

  /// Fails unless `node` signed the bytes.
  static Result<NodeRecord> from_signed(ByteView bytes, const PublicKey& node);

  bool operator==(const NodeRecord&) const = default;
};

}  // namespace klv::proto
