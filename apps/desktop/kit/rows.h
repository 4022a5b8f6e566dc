#pragma once

#include "apps/desktop/kit/pickers.h"
#include "apps/desktop/kit/view.h"

// The rows that many pages are made of.

namespace klv::kit {

/// A symbol in the margin, and lines of text beside it.
View symbolLabel(Text symbolName, Views lines, Value<Color> tint = Color::secondary);

/// A `detail` with a status dot before it.
View dottedDetail(Value<Color> dotColor, Text content);

View settingRow(Text symbolName, Text title, Text explanation, View accessory = {},
                Value<Color> dotColor = {});

/// Leads to another page.
View navRow(Text symbolName, Text title, Text explanation, Action action, View titleBadge = {});

/// A segmented picker across the width, over a sentence about what is chosen.
View explainedChoice(Choices choices, Text explanation);

/// A warning that can be dismissed.
View banner(Text message, Action dismiss);

/// The rounded square that leads a row of the panel. It shows `emoji` in place of the symbol if there is one.
View rowIcon(Text symbolName, Text emoji = {});

/// The title of a page of the panel, with a way back if `back` is given.
View netHeader(Text title, Action back = {});

}  // namespace klv::kit
