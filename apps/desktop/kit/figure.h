#pragma once

#include "apps/desktop/kit/view.h"

namespace klv::kit {

/// A picture with its caption beside it, or underneath where too little room is left to read that.
View figure(View picture, View caption);

}  // namespace klv::kit
