#pragma once

#include "core/obfs/params.h"

namespace klv::testing {

/// Valid sets that differ in one value only, so that nothing but the derived secrets tells them apart.
obfs::Params sample_params(uint32_t variant = 0);

/// What WireGuard would send, as far as a codec can tell: a type, a fixed index, a counter, and noise.
Bytes sample_message(obfs::Kind kind, size_t payload_size = 0, uint64_t counter = 0);

}  // namespace klv::testing
