#pragma once

#include <optional>

#include "core/base/bytes.h"

// Just enough DER to find the key in an X.509 certificate. The views point into the input.

namespace klv::der {

struct Element {
  uint8_t tag;
  /// From the tag to the end of the content.
  ByteView whole;
  ByteView content;
};

/// The first element of `bytes`. Its tag is one byte, and its length definite and at most four bytes long.
std::optional<Element> tlv(ByteView bytes);

/// A certificate's subject public key info element, whole.
std::optional<ByteView> spki(ByteView certificate);

}  // namespace klv::der
