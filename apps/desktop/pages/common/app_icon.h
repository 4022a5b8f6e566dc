#pragma once

#include "apps/desktop/kit/view.h"
#include "platform/desktop/desktop.h"

namespace klv::app {

/// The icon of the installed application at `path`, or else one made of its `name`.
kit::View appIcon(const platform::Desktop& desktop, const QString& path, const QString& name, int side);

}  // namespace klv::app
