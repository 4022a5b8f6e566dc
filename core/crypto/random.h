#pragma once

#include "core/base/bytes.h"

namespace klv {

/// Straight from the kernel's generator, at the cost of a system call: for keys and ids.
void random_bytes(MutableByteView out);

/// Uniform in [0, bound).
uint32_t random_below(uint32_t bound);

/// A random id, or any other `FixedBytes` or `Secret`.
template <class T>
T random_value() {
  T value;
  random_bytes(value.bytes);
  return value;
}

}  // namespace klv
