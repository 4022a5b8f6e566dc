#pragma once

#include "core/base/fixed_bytes.h"
#include "core/crypto/secret.h"

// Ed25519: the keys of owners, admins, devices, nodes and invites.

namespace klv {

struct Signature : FixedBytes<Signature, 64> {};

struct PublicKey : FixedBytes<PublicKey> {
  /// Strict: a weak key, a point off the curve or a second form of a signature fails.
  bool verify(ByteView message, const Signature& signature) const;
};

class SecretKey {
 public:
  static constexpr size_t size = 32;

  explicit SecretKey(const Secret<size>& seed);

  static SecretKey generate();
  static Result<SecretKey> from_bytes(ByteView seed);
  static Result<SecretKey> from_base64(std::string_view text);

  /// The 32 bytes that `from_bytes` takes.
  ByteView seed() const { return ByteView(pair_).first(size); }
  std::string to_base64() const { return base64::encode(seed()); }

  const PublicKey& public_key() const { return public_key_; }
  Signature sign(ByteView message) const;

 private:
  Secret<64> pair_;
  PublicKey public_key_;
};

}  // namespace klv
