#pragma once

#include "apps/desktop/kit/view.h"

namespace klv::kit {

/// Side by side. When room is short, the texts wrap or elide and everything else keeps its width.
View row(Views views, int spacing = 8, Align vertically = Align::center);
/// A row that goes on in further lines when room is short.
View flow(Views views, int spacing = 8, int lineSpacing = 8);
View column(Views views, int spacing = 0, Align horizontally = Align::start);
/// Columns of one width, filled row by row.
View grid(int columns, Views views, int spacing = 8);
/// Terms and their explanations, in turn. The explanations line up behind the widest term.
View glossary(Views views, int spacing = 8);
/// On top of each other, centred. With a size, it centres one view in a frame.
View layers(Views views);
/// Only the last view, at full size. Those before it keep their state, like pages that one can go back to.
View topmost(Views views);
/// Scrolls vertically where the height is short. In a picture without a height it shows everything.
View scroll(View content);

/// Takes the room that is left over along a row or column.
View spacer(int atLeast = 0);
/// A hairline across a row or column.
View divider();

}  // namespace klv::kit
