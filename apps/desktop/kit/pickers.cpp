/*
 * Builds switches, segments, radio buttons, pop-up menus and steppers that write to a binding and
 * take their look from it. For segments and radio buttons, `eachChoice` makes one view per title,
 * and each goes through `option`, which gives it its role and checked state. `popUp` makes menu
 * items from the same `Choices` instead. A press changes only the bound value; what is drawn
 * follows from that value.
 */
#include "apps/desktop/kit/pickers.h"

#include <QPainter>
#include <QVariantAnimation>

#include "apps/desktop/kit/buttons.h"
#include "apps/desktop/kit/dynamic.h"
#include "apps/desktop/kit/graphics.h"
#include "apps/desktop/kit/layout.h"
#include "apps/desktop/kit/pressable.h"
#include "apps/desktop/kit/text.h"

namespace klv::kit {
namespace {

class Switch final : public Pressable {
 public:
  // A press sets the opposite value and leaves the knob alone. The knob moves through the binding
  // below, so it slides in the same way when other code changes the value.
  Switch(Container* parent, const Binding<bool>& on, const Value<Color>& tint)
      : Pressable(parent, {}, [on] { on.set(!on.get()); }) {
    kind = QAccessible::CheckBox;
    attributes.radius = 16;
    bindChecked(on.get);
    slide_.setEasingCurve(QEasingCurve::OutCubic);
    slide_.setDuration(180);
    connect(&slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& now) {
      position_ = now.toDouble();
      update();
    });
    bind(on.get, [this](bool now) { slideTo(now ? 1 : 0); });
    bind(tint, [this](Color now) {
      tint_ = now;
      update();
    });
  }

 private:
  void slideTo(double target) {
    slide_.stop();
    // A visible knob starts from where it is now, so turning back halfway does not make it jump.
    // An invisible one takes the target at once, and as `from` then equals `target`, no animation
    // starts.
    const double from = isVisible() ? position_ : target;
    slide_.setKeyValues({{0, from}, {1, target}});
    position_ = from;
    if (from != target) slide_.start();
  }

  void paint(QPainter& painter, const QRect& track) override {
    // The grey plate fades out while the tint fades in: at a position of 0.25 the grey has an
    // opacity of 0.12 and the tint 0.25.
    paintPlate(painter, track, track.height(), Color::primary.opacity(0.16 * (1 - position_)));
    paintPlate(painter, track, track.height(), tint_.opacity(position_));
    // In a track of 37 by 22 the knob is 18 wide and travels 15, so its left edge goes from 2 to
    // 17 and a margin of 2 remains at either end.
    const double side = track.height() - 4;
    const QRectF knob(track.left() + 2 + position_ * (track.width() - track.height()), track.top() + 2, side,
                      side);
    paintPlate(painter, knob.adjusted(-0.5, 0, 0.5, 1.25), side, Color{0x24000000, 0x40000000});
    paintPlate(painter, knob, side, Color::white);
  }

  QVariantAnimation slide_;
  double position_ = 0;
  Color tint_;
};

/// One view for each title, given its title, whether it is chosen and how to choose it.
template <class Build>
View eachChoice(const Choices& choices, Build build) {
  // The number serves as the key, so two equal titles still have different keys.
  const auto numbered = [titles = choices.titles] {
    std::vector<std::pair<int, QString>> list;
    for (const QString& title : titles()) list.emplace_back(list.size(), title);
    return list;
  };
  return each(numbered, &std::pair<int, QString>::first, [build, chosen = choices.chosen](auto item) {
    // The index is read once, when the view is built, while the title is read from `item` whenever
    // it is asked for.
    const int index = item->first;
    return build([item] { return item->second; }, [=] { return chosen.get() == index; },
                 [=] { chosen.set(index); });
  });
}

// Gives a function rather than a colour, so the condition is checked anew each time the colour is
// asked for.
auto onlyIf(const Condition& condition, Color color, Color otherwise = {}) {
  return [=] { return condition() ? color : otherwise; };
}

// `fillHeight` lets a segment with a short title grow as tall as a neighbour whose title takes two
// lines, so that their backgrounds match.
View segment(const Text& title, const Condition& chosen, const Action& choose) {
  return option(text(title).lines(2).aligned(Align::center).padding(4, 3), chosen, choose)
      .color(onlyIf(chosen, Color::primary, Color::secondary))
      .background(onlyIf(chosen, {0xFFFFFFFF, 0xFF4B4F5A}), 6)
      .border(onlyIf(chosen, Color::separator))
      .minHeight(24)
      .fillHeight()
      .fill();
}

View radioButton(const Text& title, const Condition& chosen, const Action& choose) {
  const View circle = layers({dot(onlyIf(chosen, Color::white))})
                          .size(16)
                          .background(onlyIf(chosen, klvAccent, Color::control), 8)
                          .border(onlyIf(!chosen, Color::primary.opacity(0.25)));
  return option(row({circle, text(title)}), chosen, choose).padding(4, 4, 8, 4);
}

/// Its segments fill it, but it does not fill its container unless asked to.
class Segments final : public Row {
 public:
  Segments(Container* parent, const View& content) : Row(parent, {content}, 0, Align::center) {}

 private:
  // The segments themselves ask to fill, which would make this row fill as well. It answers for
  // itself instead, and looks at its container because `segmented` returns the group, where a
  // caller's `fill` ends up.
  Flex contentFlex() override { return {.shrinks = true, .fills = container()->attributes.fills}; }
  // Adds 16 for each segment as air around the titles: three segments that need 150 ask for 198.
  int contentWidth() override { return Row::contentWidth() + 16 * count(); }
  int count() { return static_cast<int>(nodes().size()); }

  /// Of one width where there is room for that.
  void arrange(const QRect& content) override {
    // Three segments whose widest needs 70 do not fit equally into 200, so `Row` places them by
    // their own needs.
    if (widest(nodes()) * count() > content.width()) return Row::arrange(content);
    // Edges come from the whole width, so rounding leaves no gap: 200 for three gives 0, 66, 133
    // and 200, thus widths of 66, 67 and 67. Without segments the loop does not run and nothing is
    // divided by zero.
    const auto edge = [&](int index) { return content.left() + content.width() * index / count(); };
    for (int i = 0; i < count(); ++i) {
      nodes()[i]->place({edge(i), content.top(), edge(i + 1) - edge(i), content.height()});
    }
  }
};

}  // namespace

View choiceGroup(View content) { return viewOf<ChoiceGroup>(Views{std::move(content)}); }

View option(View face, Condition chosen, Action choose) {
  return pressable(std::move(face), std::move(choose), Color::primary.opacity(0.04))
      .changed([chosen](Node& node) {
        // The cast is unchecked and relies on `pressable` making a node of this type.
        auto& control = static_cast<Pressable&>(node);
        control.kind = QAccessible::RadioButton;
        control.bindChecked(chosen);
      });
}

View segmented(Choices choices) {
  return choiceGroup(viewOf<Segments>(eachChoice(choices, segment)))
      .font(Font::callout.medium())
      .padding(2)
      .background(Color::primary.opacity(0.06), 8);
}

View radioGroup(Choices choices) { return choiceGroup(column({eachChoice(choices, radioButton)}, 2)); }

View popUp(Choices choices) {
  const auto items = [choices] {
    MenuItems all;
    for (int index = 0; const QString& title : choices.titles()) {
      // The menu outlives changes of the list, so an item is looked for again when it is chosen.
      const auto choose = [choices, title, index] {
        const QStringList now = choices.titles();
        // The old place is tried first, which keeps equal titles apart. If "B" was at 1 and the
        // list is now A, C, B, the search gives 2. A title that is gone gives -1, and nothing is
        // set.
        const auto found = now.value(index) == title ? index : now.indexOf(title);
        if (found >= 0) choices.chosen.set(static_cast<int>(found));
      };
      // `choose` has already copied `index`, so counting up here does not change which item it
      // stands for.
      all.push_back({title, choose, index++ == choices.chosen.get() ? "checkmark" : ""});
    }
    return all;
  };
  // `value` gives an empty title for an index outside the list, such as the -1 that `choices`
  // reports when nothing matches.
  const View title = text([choices] { return choices.titles().value(choices.chosen.get()); }).lines(1);
  return menuButton(row({title, chevron("chevron.up.chevron.down").secondary()}), items)
      .changed([](Node& node) { static_cast<Pressable&>(node).kind = QAccessible::ComboBox; })
      .padding(11, 0, 8, 0)
      .height(28)
      .background(Color::control, 7)
      .border(Color::outline);
}

View toggle(Binding<bool> on, Value<Color> tint, int height) {
  return viewOf<Switch>(std::move(on), std::move(tint)).width(height * 17 / 10).height(height);
}

View stepper(Binding<int> value, int least, int most) {
  const auto step = [=](const char* symbolName, const QString& name, int by) {
    // `least` must not exceed `most`, as `std::clamp` requires. At the upper limit plus gives the
    // same value and is disabled. From 9 with a limit of 5, either button leads to 5.
    const auto next = [=] { return std::clamp(value.get() + by, least, most); };
    return pressable(symbol(symbolName).font(Font::caption.semibold()), [=] { value.set(next()); })
        .width(32)
        .height(26)
        .accessibleName(name)
        .enabled([=] { return next() != value.get(); });
  };
  return row({step("minus", tr("Fewer"), -1), divider().padding(0, 6), step("plus", tr("More"), 1)}, 0)
      .padding(1)
      .height(28)
      .background(Color::control, 7)
      .border(Color::outline);
}

}  // namespace klv::kit
