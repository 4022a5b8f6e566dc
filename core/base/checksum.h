#pragma once

#include "core/base/bytes.h"

namespace klv {

/// The internet's ones' complement sum. It is kept in the byte order of the packet, so a result goes into a
/// header with `store_le`, unswapped.
class Checksum {
 public:
  /// Only the last piece may have an odd length.
  Checksum& add(ByteView bytes);
  Checksum& add(uint16_t number) {
    sum_ += std::byteswap(number);
    return *this;
  }

  uint16_t sum() const {
    uint64_t folded = sum_;
    while (folded >> 16) folded = (folded & 0xffff) + (folded >> 16);
    return folded;
  }
  /// What a header holds; zero over bytes that include a right one.
  uint16_t complement() const { return ~sum(); }

 private:
  uint64_t sum_ = 0;
};

}  // namespace klv
