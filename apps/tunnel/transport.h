#pragma once

#include "core/base/result.h"
#include "core/bridge/klv.h"

namespace klv::tunnel {

/// The app's number for TLS, which the link carries. Every other number goes to the engine as it is.
inline constexpr uint8_t systemTLS = 1;

inline Result<uint8_t> transportOf(int64_t number) {
  // The engine would wait for a stream that nobody opens.
  const bool lacksStream = number == KLV_TRANSPORT_HOST_STREAM;
  if (number < 0 || number > 255 || lacksStream) return fail("there is no transport {}", number);
  return static_cast<uint8_t>(number);
}

}  // namespace klv::tunnel
