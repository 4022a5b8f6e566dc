#pragma once

#include <QPixmap>

#include "apps/desktop/kit/style.h"

namespace klv::kit {

/// The symbol that symbols.txt lists under `name`, `side` logical pixels wide.
QPixmap symbolPixmap(const QString& name, int side, double scale, Color color, bool bold = false);

}  // namespace klv::kit
