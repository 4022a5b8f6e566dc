#include "core/crypto/wg_keys.h"

#include <sodium.h>

#include "core/crypto/random.h"

namespace klv {

WgPrivateKey WgPrivateKey::generate() {
  auto secret = random_value<Secret<32>>();
  // Clamped as `wg genkey` does it, so that the kernel reports back the very key that it was given.
  secret.bytes.front() &= 0xf8;
  secret.bytes.back() = (secret.bytes.back() & 0x7f) | 0x40;
  return WgPrivateKey(secret);
}

Result<WgPrivateKey> WgPrivateKey::from_base64(std::string_view text) {
  return WgPrivateKey(KLV_TRY(Secret<32>::from_base64(text)));
}

WgPublicKey WgPrivateKey::public_key() const {
  WgPublicKey key;
  crypto_scalarmult_base(key.bytes.data(), secret_.bytes.data());
  return key;
}

std::optional<Secret<32>> WgPrivateKey::agree(const WgPublicKey& peer) const {
  Secret<32> shared;
  if (crypto_scalarmult(shared.bytes.data(), secret_.bytes.data(), peer.bytes.data()) != 0)
    return std::nullopt;
  return shared;
}

}  // namespace klv
