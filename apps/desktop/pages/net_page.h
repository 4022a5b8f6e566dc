#pragma once

#include "apps/desktop/pages/common/net_context.h"

// The route table, for every host of a network's pages. No route at all stands for the start page.

namespace klv::app {

View netPage(const NetContext& context, const std::optional<NetRoute>& route);

QString netTitle(const std::optional<NetRoute>& route, const NetworkStore& net);

/// A recovery key that was just made comes before every other page, until the user has confirmed it.
inline bool mustShowRecovery(const NetworkStore& net) {
  return net.recovery.value() && !net.recoveryConfirmed;
}

}  // namespace klv::app
