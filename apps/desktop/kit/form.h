#pragma once

#include "apps/desktop/kit/view.h"

namespace klv::kit {

inline constexpr int cardRadius = 11;

/// A page of sections. It scrolls, and narrows its margins in a narrow window.
View form(Views sections);

/// A card of rows, with lines between them.
class Section : public View {
 public:
  Section(View header, Views rows, View footer);

  /// Under the card, in small secondary type.
  Section footer(Text note) const;
  Section footer(View content) const;

 private:
  View header_;
  Views rows_;
};

Section section(Views rows);
Section section(Text title, Views rows);

/// A row with its control at the end, or underneath where the two do not fit side by side. The label's first
/// text is the control's accessible name.
View labeled(View label, View control);
View labeled(Text title, View control);
View labeled(Text title, Text explanation, View control);

/// A label, and a value in the secondary colour.
View valueRow(Text title, Text value);

/// Buttons at the trailing end.
View trailing(Views views);
/// A button at each end. Where they do not fit side by side, each takes a whole line.
View apart(View first, View last);

/// A row that shows or hides `rows` underneath. They start hidden.
View disclosure(Text title, Views rows);

}  // namespace klv::kit
