#pragma once

#include <initializer_list>

#include "core/crypto/secret.h"

// Keyed hashes of the pieces' concatenation.

namespace klv {

using Mac = std::array<uint8_t, 16>;

/// BLAKE2s in its own keyed mode. The key has 1 to 32 bytes.
Mac keyed_blake2s(ByteView key, std::initializer_list<ByteView> pieces);

Secret<32> hmac_blake2s(ByteView key, std::initializer_list<ByteView> pieces);

}  // namespace klv
