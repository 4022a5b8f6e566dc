#pragma once

#include <initializer_list>

#include "core/base/fixed_bytes.h"

namespace klv {

/// A SHA-256 digest.
struct Hash : FixedBytes<Hash> {
  /// Of the pieces' concatenation, with nothing between them.
  static Hash of(std::initializer_list<ByteView> pieces);
};

/// BLAKE2s-256 of the pieces' concatenation.
std::array<uint8_t, 32> blake2s(std::initializer_list<ByteView> pieces);

}  // namespace klv
