#pragma once

#include "apps/desktop/pages/common/environment.h"

namespace klv::app {

/// The last minute's rates as a chart, over the present ones and the time since the tunnel came up.
View throughput(const Environment& env);

}  // namespace klv::app
