#pragma once

#include "core/base/result.h"
#include "node/common/log.h"

namespace klv::agent {

inline constexpr node::Logger logger("klv_node::agent");

/// Logs a failure as a warning, for the steps after which the work goes on regardless.
inline bool succeeded(const Result<>& step) {
  if (!step) logger.warn(step.error().message);
  return step.has_value();
}

}  // namespace klv::agent
