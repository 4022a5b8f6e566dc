#pragma once

#include "apps/desktop/kit/view.h"
#include "platform/desktop/desktop.h"

namespace klv::app {

/// The icon of the installed application at `path`, or a generic one.
kit::View appIcon(const platform::Desktop& desktop, const QString& path, int side);

}  // namespace klv::app
