/*
 * Composes the recurring rows out of smaller views and holds no state of its own. Texts, colours
 * and actions are handed on to the views inside, and `settingRow` builds on `symbolLabel` and
 * `dottedDetail`, so a change to either shows there too.
 */
#include "apps/desktop/kit/rows.h"

#include "apps/desktop/kit/kit.h"

namespace klv::kit {
namespace {

// Shared by `symbolLabel` and `navRow`. With the spacing of 10 that both use, their text starts 30
// pixels in, so the two kinds of row line up under one another.
constexpr int symbolColumn = 20;

}  // namespace

View symbolLabel(Text symbolName, Views lines, Value<Color> tint) {
  return row(
      {symbol(std::move(symbolName)).color(std::move(tint)).width(symbolColumn), column(std::move(lines), 2)},
      10, Align::start);
}

View dottedDetail(Value<Color> dotColor, Text content) {
  return row({dot(std::move(dotColor)), text(std::move(content))}, 5, Align::start)
      .font(Font::callout)
      .secondary();
}

View settingRow(Text symbolName, Text title, Text explanation, View accessory, Value<Color> dotColor) {
  return labeled(
      symbolLabel(std::move(symbolName),
                  {text(std::move(title)), dottedDetail(std::move(dotColor), std::move(explanation))}),
      std::move(accessory));
}

View navRow(Text symbolName, Text title, Text explanation, Action action, View titleBadge) {
  const View lines = column({row({text(std::move(title)).lines(1), std::move(titleBadge)}, 6),
                             text(std::move(explanation)).lines(2).font(Font::callout).secondary()},
                            2);
  // `lines` takes the spare width, which pushes the chevron to the far edge.
  return pressable(
      row({symbol(std::move(symbolName)).color(klvAccent).width(symbolColumn), lines.fill(), chevron()}, 10),
      std::move(action));
}

View explainedChoice(Choices choices, Text explanation) {
  return column({segmented(std::move(choices)).fill(), detail(std::move(explanation))}, 7);
}

View banner(Text message, Action dismiss) {
  return row({symbol("exclamationmark.triangle.fill").color(klvAmber), text(std::move(message)).fill(),
              iconButton("xmark", tr("Dismiss"), std::move(dismiss), 16)},
             8, Align::start)
      .font(Font::caption)
      .padding(10)
      .background(klvAmber.opacity(0.12), cardRadius);
}

View rowIcon(Text symbolName, Text emoji) {
  // `emoji` is used twice, by the condition and by the text, so it is copied here and not moved
  // like the symbol's name.
  return layers({when([emoji] { return emoji().isEmpty(); }, symbol(std::move(symbolName)),
                      text(emoji).font(Font{16}))})
      .size(30)
      .background(Color::primary.opacity(0.06), 7);
}

View netHeader(Text title, Action back) {
  const View way = back ? iconButton("chevron.left", tr("Back"), back) : View();
  const View caption = text(std::move(title)).lines(1).aligned(Align::center).font(Font::body.semibold());
  // Both sides are 26 wide, with or without a button, so the title stays centred in the row.
  return row({layers({way}).size(26), caption.fill(), layers({}).size(26)}, 14).padding(10, 10, 10, 8);
}

}  // namespace klv::kit
