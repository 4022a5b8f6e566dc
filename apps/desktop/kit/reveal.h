#pragma once

#include "apps/desktop/kit/view.h"

namespace klv::kit {

/// Scrolls itself into view as it comes, for what a click makes appear near the end of a page.
View revealed(View content);

}  // namespace klv::kit
