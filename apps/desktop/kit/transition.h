#pragma once

#include "apps/desktop/kit/view.h"

namespace klv::kit {

enum class Edge { leading = -1, none = 0, trailing = 1 };

/// As `rebuiltFor`, but one page fades into the next. Each comes in from the `edge` that holds when it is
/// built, and leaves by the same.
View transition(Text identity, View content, Value<Edge> edge = Edge::none);

}  // namespace klv::kit
