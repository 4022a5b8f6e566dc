#pragma once

#include "core/base/bytes.h"

namespace klv::wireguard {

/// Where a peer's messages go. The outlet gives the room, so that it can leave space for what it adds.
class Outlet {
 public:
  virtual ~Outlet() = default;

  /// Room for the next message. Empty when the path cannot carry one of that size, which is then lost.
  virtual MutableByteView reserve(size_t size) = 0;
  /// The message that was reserved last is complete.
  virtual void commit() = 0;
};

}  // namespace klv::wireguard
