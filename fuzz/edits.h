#pragma once

#include "core/base/bytes.h"

namespace klv::fuzz {

/// Each three bytes of `edits` are a position and its new value.
inline Bytes edited(Bytes sample, ByteView edits) {
  for (; edits.size() >= 3; edits = edits.subspan(3))
    sample[load_le<uint16_t>(edits.data()) % sample.size()] = edits[2];
  return sample;
}

}  // namespace klv::fuzz
