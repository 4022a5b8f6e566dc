#pragma once

#include <optional>

#include "core/base/fixed_bytes.h"

namespace klv::tunnel {

/// The SHA-256 digest of a node's certificate, or of its public key, which outlasts a renewal.
struct NodePin : FixedBytes<NodePin> {
  /// Nothing when no key can be found in the certificate.
  static std::optional<NodePin> keyPin(ByteView certificate);

  bool matches(ByteView certificate) const;
};

}  // namespace klv::tunnel
