#pragma once

#include "core/crypto/hash.h"
#include "node/common/pem.h"

namespace klv::acme {

/// The P-256 key that signs an account's requests.
class AccountKey {
 public:
  static Result<AccountKey> generate();
  static Result<AccountKey> from_pkcs8(ByteView der);
  Result<Bytes> to_pkcs8() const;

  /// The public key as JSON, in the one form that RFC 7638 hashes.
  const std::string& jwk() const { return jwk_; }

  /// ES256: the two numbers, 32 bytes each.
  Result<Bytes> sign(std::string_view message) const;

  /// What proves to the authority that this account answers the challenge with that token.
  Hash key_authorization_digest(std::string_view token) const;

 private:
  static Result<AccountKey> of(node::PrivateKey key);
  AccountKey(node::PrivateKey key, std::string jwk) : key_(std::move(key)), jwk_(std::move(jwk)) {}

  node::PrivateKey key_;
  std::string jwk_;
};

}  // namespace klv::acme
