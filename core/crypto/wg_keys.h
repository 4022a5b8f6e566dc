#pragma once

#include <optional>

#include "core/base/fixed_bytes.h"
#include "core/crypto/secret.h"

// X25519: the keys of WireGuard.

namespace klv {

struct WgPublicKey : FixedBytes<WgPublicKey> {};

class WgPrivateKey {
 public:
  explicit WgPrivateKey(const Secret<32>& secret) : secret_(secret) {}

  static WgPrivateKey generate();
  static Result<WgPrivateKey> from_base64(std::string_view text);
  std::string to_base64() const { return base64::encode(secret_); }

  WgPublicKey public_key() const;

  /// The secret shared with `peer`; nothing for a key of small order, which would make it zero.
  std::optional<Secret<32>> agree(const WgPublicKey& peer) const;

 private:
  Secret<32> secret_;
};

}  // namespace klv
