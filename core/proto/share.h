#pragma once

#include "core/base/unix_time.h"
#include "core/crypto/signing.h"

// An operator shares a server by storing a grant on it and handing the grant's secret to the admin of another
// network, who then has the server adopt that network.

namespace klv::proto {

using ShareSecret = Secret<32>;

/// Names a share without giving its secret away, so the server never has to store that.
struct ShareId : FixedBytes<ShareId, 16> {
  static ShareId of(const ShareSecret& secret);
  std::string to_text() const { return base64url::encode(bytes); }
};

/// What the operator signs.
Bytes share_message(const PublicKey& node, const ShareId& id, UnixTime expires, uint32_t uses);

/// The payload of "share".
struct ShareGrant {
  PublicKey node;
  ShareId id;
  /// The share is valid strictly before this time.
  UnixTime expires = 0;
  uint32_t uses = 0;
  PublicKey operator_key;
  Signature signature;

  static ShareGrant sign(const SecretKey& operator_key, const PublicKey& node, const ShareId& id,
                         UnixTime expires, uint32_t uses);

  /// The secret may stand in the id's place.
  static Result<ShareGrant> from_bytes(ByteView bytes);
  Bytes to_bytes() const;

  bool is_signed() const;
};

/// The body of an adoption. The answer is the list of changes that the server added to the log.
struct AdoptRequest {
  /// In its file form. It points into the bytes that the request was read or made from.
  ByteView log;
  ShareSecret secret;

  static Result<AdoptRequest> from_bytes(ByteView bytes);
  Bytes to_bytes() const;
};

}  // namespace klv::proto
