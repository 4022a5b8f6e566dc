#pragma once

#include "apps/desktop/support/logger.h"
#include "apps/desktop/support/strings.h"

namespace klv::app {

inline constexpr Logger appLog{"tunnel"};

/// For a failure that the user has no need to hear of.
inline void logFailure(std::string_view what, const Result<>& result) {
  if (!result) appLog.error(qstr(result.error().within(what)));
}

}  // namespace klv::app
