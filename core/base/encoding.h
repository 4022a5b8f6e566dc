#pragma once

#include <string>

#include "core/base/bytes.h"
#include "core/base/result.h"

// Bytes as text. Decoding is strict, and its failures never quote the text, which may be a secret.

namespace klv::hex {
/// Lower case.
std::string encode(ByteView bytes);
/// Either case.
Result<Bytes> decode(std::string_view text);
}  // namespace klv::hex

/// The standard alphabet, with padding.
namespace klv::base64 {
std::string encode(ByteView bytes);
Result<Bytes> decode(std::string_view text);
}  // namespace klv::base64

/// The alphabet for links, without padding.
namespace klv::base64url {
std::string encode(ByteView bytes);
Result<Bytes> decode(std::string_view text);
}  // namespace klv::base64url
