#pragma once

#include "apps/desktop/kit/view.h"
#include "apps/desktop/support/localization.h"

namespace klv::kit {

/// These come before the modifiers of every view.
struct TextView : View {
  /// Ends in "…" where it would need more lines. The tooltip then has all of it.
  TextView lines(int most) const;
  /// One line, with the "…" in its middle.
  TextView elidedInMiddle() const;
  TextView aligned(Align align) const;
  TextView selectable() const;
};

/// Always verbatim. It wraps, within a word if it must, and an empty one takes no room.
TextView text(Text content);

/// A fixed sentence of ours, in which **these** words are bold and `these` are code.
TextView markedText(TextKey sentence);

/// The smaller, quieter line under a title.
View detail(Text content);

/// A symbol and a text.
View label(Text symbolName, Text content);

/// A word in a tinted capsule.
View badge(Text content, Value<Color> tint = Color::secondary);

}  // namespace klv::kit
