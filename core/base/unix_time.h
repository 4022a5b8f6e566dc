#pragma once

#include <algorithm>
#include <cstdint>
#include <ctime>

namespace klv {

/// Whole seconds since the UNIX epoch.
using UnixTime = uint64_t;

/// 0 on a clock that is set before the epoch.
inline UnixTime unix_now() { return std::max<std::time_t>(std::time(nullptr), 0); }

}  // namespace klv
