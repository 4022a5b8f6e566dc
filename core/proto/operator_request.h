#pragma once

#include <optional>

#include "core/proto/credentials.h"

namespace klv::proto {

/// The refusal of a well-signed request from a key that the server does not list.
constexpr std::string_view not_an_operator = "not an operator of this server";

/// A request of someone who runs the server. Its `have` is the payload's hash, which is how the signature
/// covers the payload.
struct OperatorRequest : Credentials {
  /// A `ShareGrant` for "share", a share id for "share-revoke", a network id for "unshare".
  std::optional<Bytes> payload;

  /// `network` is the one under whose prefix the request is sent.
  static OperatorRequest sign(const netstate::NetworkId& network, const SecretKey& signer, UnixTime time,
                              std::optional<Bytes> payload = {});

  /// Checks the form and the payload's hash; `verify` checks the time and the signature.
  static Result<OperatorRequest> from_bytes(ByteView bytes);
  Bytes to_bytes() const;
};

}  // namespace klv::proto
