#pragma once

#include "core/netstate/change.h"
#include "core/proto/credentials.h"

namespace klv::proto {

/// "I hold `have` and all before it; take these changes, and send me the rest." The changes are outside the
/// request's signature, as each carries its own.
struct SyncRequest : Credentials {
  std::vector<netstate::Change> changes;

  static SyncRequest sign(const netstate::NetworkId& network, const SecretKey& signer, UnixTime time,
                          std::vector<Hash> have, std::vector<netstate::Change> changes = {});

  /// Checks the form alone; `verify` checks the time and the signature.
  static Result<SyncRequest> from_bytes(ByteView bytes);
  Bytes to_bytes() const;
};

/// A sync request whose changes are not decoded yet, so that its signer can be checked before they cost
/// anything.
struct SyncParts : Credentials {
  /// Each a change's binary form, pointing into the bytes that the request was read from.
  std::vector<ByteView> changes;

  static Result<SyncParts> from_bytes(ByteView bytes);
};

}  // namespace klv::proto
