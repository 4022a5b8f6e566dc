#pragma once

#include "apps/desktop/pages/common/net_context.h"

namespace klv::app {

/// Shows a new network's recovery key, and has the user prove that it is written down.
View recoveryPage(const NetContext& context);

View adminRequestPage(const NetContext& context);

/// Asks for the recovery key, to remove the admin with the key `removing`, or without one to approve a new
/// admin.
View rootPage(const NetContext& context, const std::optional<QString>& removing);

}  // namespace klv::app
