/*
 * Builds the kit's buttons out of one pressable node plus modifiers for font, colour, padding and
 * frame. The filled, confirming, copying and pasting buttons all go through `button`, while icon
 * buttons use `pressable` directly and menu buttons have a node type of their own. Colours and
 * titles are passed as functions, so a button follows its state without being rebuilt.
 */
#include "apps/desktop/kit/buttons.h"

#include "apps/desktop/kit/clipboard.h"
#include "apps/desktop/kit/graphics.h"
#include "apps/desktop/kit/layout.h"
#include "apps/desktop/kit/pressable.h"
#include "apps/desktop/kit/text.h"

namespace klv::kit {
namespace {

constexpr auto confirmWithin = 4s;

struct Metrics {
  Font font;
  int height;
  int padding;
};

// The large size leaves the switch and is answered by the last return, so the function has a
// result on each path.
constexpr Metrics metricsOf(ControlSize size) {
  switch (size) {
    case ControlSize::small: return {Font::callout.medium(), 24, 10};
    case ControlSize::regular: return {Font::body.medium(), 28, 12};
    case ControlSize::large: break;
  }
  return {Font::body.medium(), 34, 14};
}

class MenuButton final : public Pressable {
 public:
  // The items are asked for at each press, and the menu opens 4 pixels below the button's lower
  // left corner.
  MenuButton(Container* parent, const View& face, const std::function<MenuItems()>& items)
      : Pressable(parent, face,
                  [this, items] { showMenu(*this, mapToGlobal(QPoint(0, height() + 4)), items()); }) {
    kind = QAccessible::ButtonMenu;
  }

  QString spokenValue() override { return caption(); }
};

}  // namespace

View pressable(View face, Action action, Color hover) {
  return viewOf<Pressable>(std::move(face), std::move(action)).changed([hover](Node& node) {
    // The cast holds because the view was made by viewOf<Pressable> just above.
    static_cast<Pressable&>(node).hover = hover;
  });
}

View button(Text title, Action action, ButtonStyle style) {
  const Metrics metrics = metricsOf(style.size);
  // Gives a colour that depends on whether the button is filled. `fill` is asked at each
  // evaluation, so a button that becomes filled swaps its ink for white and drops its outline at
  // the same time.
  const auto filled = [fill = style.fill](Color yes, Color no) {
    return [=] { return fill().isClear() ? no : yes; };
  };
  const View caption = text(std::move(title)).lines(1);
  return pressable(style.symbol.isEmpty() ? caption : row({symbol(style.symbol), caption}, 6),
                   std::move(action), Color::primary.opacity(0.06))
      .font(metrics.font)
      .color(filled(Color::white, style.ink))
      .padding(metrics.padding, 0)
      .height(metrics.height)
      .background([fill = style.fill] { return fill().isClear() ? Color::control : fill(); }, 7)
      .border(filled(Color{}, Color::outline))
      .rigid();
}

View prominentButton(Text title, Action action) {
  return button(std::move(title), std::move(action), {.fill = klvAccent});
}

View confirmButton(Text title, Action action, Clock& clock) {
  return [=, &clock] {
    // State and timer are made inside the returned function, so each run of it has its own. The
    // clock is held by reference and has to outlive the button.
    const State<bool> armed;
    const auto disarm = std::make_shared<Timer>();
    const auto click = [=, &clock] {
      // The first click turns false into true, starts the timer and stops there. A second click in
      // time turns it back to false, drops the timer and reaches the action. If the timer runs out
      // first, the next click counts as a first one again.
      armed.set(!armed());
      *disarm = armed() ? clock.after(confirmWithin, [armed] { armed.set(false); }) : nullptr;
      if (!armed()) action();
    };
    return button([=] { return armed() ? tr("Confirm") : title(); }, click,
                  {.fill = [armed] { return armed() ? dangerFill : Color{}; },
                   .size = ControlSize::small,
                   .ink = Color::red});
  };
}

View copyButton(Text title, Text content) {
  return [=] {
    const State<bool> copied;
    return button([=] { return copied() ? tr("Copied") : title(); },
                  [=] {
                    // The content is asked for at the click, so it is the current one that is
                    // copied.
                    copyToClipboard(content());
                    copied.set(true);
                  });
  };
}

View pasteButton(Binding<QString> content) {
  return button(tr("Paste"), [content] {
    // With an empty clipboard the content stays as it is.
    if (const auto pasted = pastedText()) content.set(*pasted);
  });
}

View iconButton(Text symbolName, Text help, Action action, int side) {
  // The default side of 26 gets the body font; anything under 24 gets the smaller, bolder one.
  return pressable(symbol(std::move(symbolName)), std::move(action), Color::primary.opacity(0.08))
      .font(side < 24 ? Font::caption2.semibold() : Font::body)
      .secondary()
      .size(side)
      .help(help)
      .accessibleName(help);
}

View menuButton(View face, std::function<MenuItems()> items) {
  return viewOf<MenuButton>(std::move(face), std::move(items));
}

}  // namespace klv::kit
