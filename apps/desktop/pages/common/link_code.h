#pragma once

#include "apps/desktop/kit/view.h"

namespace klv::app {

/// A link to hand to somebody: its QR code, with `lines` over a row of `buttons`.
kit::View linkCode(kit::Text link, kit::Views lines, kit::Views buttons);

}  // namespace klv::app
