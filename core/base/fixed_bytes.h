#pragma once

#include <algorithm>
#include <compare>
#include <string>

#include "core/base/bytes.h"
#include "core/base/encoding.h"
#include "core/base/result.h"

namespace klv {

/// The base of keys, hashes and ids: `N` bytes, ordered bytewise, that convert to no other such type.
template <class Self, size_t N = 32>
struct FixedBytes {
  static constexpr size_t size = N;

  std::array<uint8_t, N> bytes{};

  static Result<Self> from_bytes(ByteView from) {
    if (from.size() != N) return fail("expected {} bytes, got {}", N, from.size());
    Self self;
    std::ranges::copy(from, self.bytes.begin());
    return self;
  }
  static Result<Self> from_hex(std::string_view text) { return from_bytes(KLV_TRY(hex::decode(text))); }
  static Result<Self> from_base64(std::string_view text) { return from_bytes(KLV_TRY(base64::decode(text))); }

  std::string to_hex() const { return hex::encode(bytes); }
  std::string to_base64() const { return base64::encode(bytes); }

  operator ByteView() const { return bytes; }

  friend bool operator==(const FixedBytes& a, const FixedBytes& b) { return a.bytes == b.bytes; }
  friend std::strong_ordering operator<=>(const FixedBytes& a, const FixedBytes& b) {
    return std::memcmp(a.bytes.data(), b.bytes.data(), N) <=> 0;
  }
};

/// For unordered containers.
struct BytesHash {
  size_t operator()(ByteView bytes) const { return std::hash<std::string_view>()(text_of(bytes)); }
};

}  // namespace klv
