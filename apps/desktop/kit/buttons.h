#pragma once

#include "apps/desktop/kit/menu.h"
#include "apps/desktop/kit/view.h"
#include "apps/desktop/support/clock.h"

namespace klv::kit {

enum class ControlSize { small, regular, large };

struct ButtonStyle {
  /// Fills the button, for the one action that a page is about.
  Value<Color> fill;
  ControlSize size = ControlSize::regular;
  QString symbol;
  /// Of the title, while the button is not filled.
  Color ink = Color::primary;
};

/// The red of a filled button, which is the same in both appearances.
inline constexpr Color dangerFill{Color::red.light, Color::red.light};

View button(Text title, Action action, ButtonStyle style = {});
View prominentButton(Text title, Action action);

/// Acts only on a second click within four seconds, between which it reads "Confirm".
View confirmButton(Text title, Action action, Clock& clock = systemClock());

/// Copies `content`, and reads "Copied" from then on.
View copyButton(Text title, Text content);

/// Replaces `content` with the clipboard's text, less the white space around it, if there is one.
View pasteButton(Binding<QString> content);

/// Only a symbol. `help` is its tooltip and its name.
View iconButton(Text symbolName, Text help, Action action, int side = 26);

/// Makes any view a button. Give the result its padding and background, so that the highlight covers both.
/// As a row of a section it reacts up to the card's edges.
View pressable(View face, Action action, Color hover = Color::primary.opacity(0.05));

/// Opens a menu, whose items are asked for at that moment.
View menuButton(View face, std::function<MenuItems()> items);

}  // namespace klv::kit
