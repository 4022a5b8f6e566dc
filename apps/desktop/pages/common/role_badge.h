#pragma once

#include "apps/desktop/kit/view.h"

namespace klv::app {

/// "Admin", "Guest", or "Member" for any other role.
kit::View roleBadge(kit::Text role);

}  // namespace klv::app
