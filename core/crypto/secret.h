#pragma once

#include "core/base/bytes.h"
#include "core/base/encoding.h"
#include "core/base/result.h"

namespace klv {

/// Zeroes the bytes in a way that the compiler cannot leave out.
void wipe(MutableByteView bytes);

/// Takes the same time wherever the two differ.
bool equal_in_constant_time(ByteView a, ByteView b);

/// `N` bytes that are wiped when their owner goes.
template <size_t N>
struct Secret {
  std::array<uint8_t, N> bytes{};

  Secret() = default;
  Secret(const Secret&) = default;
  Secret& operator=(const Secret&) = default;
  ~Secret() { wipe(bytes); }

  static Result<Secret> from_bytes(ByteView from) {
    if (from.size() != N) return fail("expected {} bytes, got {}", N, from.size());
    Secret secret;
    std::memcpy(secret.bytes.data(), from.data(), N);
    return secret;
  }

  static Result<Secret> from_base64(std::string_view text) {
    Bytes decoded = KLV_TRY(base64::decode(text));
    auto secret = from_bytes(decoded);
    wipe(decoded);
    return secret;
  }

  operator ByteView() const { return bytes; }
};

}  // namespace klv
