/*
 * Signs and verifies with libsodium's detached Ed25519 signatures. Each way of making a SecretKey
 * ends in the constructor, which derives both halves from a 32-byte seed.
 */
#include "core/crypto/signing.h"

#include <sodium.h>

#include "core/crypto/random.h"

namespace klv {

bool PublicKey::verify(ByteView message, const Signature& signature) const {
  return crypto_sign_verify_detached(signature.bytes.data(), message.data(), message.size(), bytes.data()) ==
         0;
}

SecretKey::SecretKey(const Secret<size>& seed) {
  // libsodium writes the seed and then the public key into pair_, which is why seed() can return
  // its first 32 bytes.
  crypto_sign_seed_keypair(public_key_.bytes.data(), pair_.bytes.data(), seed.bytes.data());
}

SecretKey SecretKey::generate() { return SecretKey(random_value<Secret<size>>()); }

Result<SecretKey> SecretKey::from_bytes(ByteView seed) {
  return SecretKey(KLV_TRY(Secret<size>::from_bytes(seed)));
}

Result<SecretKey> SecretKey::from_base64(std::string_view text) {
  return SecretKey(KLV_TRY(Secret<size>::from_base64(text)));
}

Signature SecretKey::sign(ByteView message) const {
  Signature signature;
  crypto_sign_detached(signature.bytes.data(), nullptr, message.data(), message.size(), pair_.bytes.data());
  return signature;
}

}  // namespace klv
