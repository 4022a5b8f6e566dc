#pragma once

#include "core/base/bytes.h"

namespace klv::wireguard {

/// Where a peer's messages go. They are made in the outlet's own memory, so that nothing is copied after.
class Outlet {
 public:
  virtual ~Outlet() = default;

  /// Room for the next message. Empty when the path cannot carry one of that size, which is then lost.
  virtual MutableByteView reserve(size_t size) = 0;
  /// The message that was reserved last is complete.
  virtual void commit() = 0;
};

}  // namespace klv::wireguard
