#pragma once

#include "core/base/result.h"
#include "platform/provider/logger.h"

namespace klv::platform {

inline constexpr Logger hostLog{"host"};

/// For a failure that nobody is waiting to hear of.
inline void logFailure(const Result<>& result) {
  if (!result) hostLog.error("{}", result.error());
}

}  // namespace klv::platform
