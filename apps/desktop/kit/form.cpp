/*
 * Lays out settings pages: a scrolling sheet of sections, each with a header, a card of rows and a
 * footer. The card gives its rows frames and separators, and a labelled row decides by the width
 * whether its control stands beside the label or below it. Containers here compute their height
 * and their arrangement from the same helpers, because a difference between the two would clip or
 * overlap content. The functions at the end assemble these containers into views.
 */
#include "apps/desktop/kit/form.h"

#include <QPaintEvent>
#include <QPainter>

#include "apps/desktop/kit/buttons.h"
#include "apps/desktop/kit/dynamic.h"
#include "apps/desktop/kit/graphics.h"
#include "apps/desktop/kit/layout.h"
#include "apps/desktop/kit/pressable.h"
#include "apps/desktop/kit/reveal.h"
#include "apps/desktop/kit/text.h"

namespace klv::kit {
namespace {

/// The sections, centred between margins that follow the width.
class Sheet final : public Layers {
 public:
  Sheet(Container* parent, const Views& sections)
      : Layers(parent, {column(sections, 20).fill().maxWidth(700)}) {}

 private:
  static QMargins marginsAt(int width) {
    // A width of 399 gets the narrow margins and 400 the wide ones.
    return width < 400 ? QMargins(12, 4, 12, 12) : QMargins(24, 20, 24, 24);
  }

  int contentHeight(int width) override {
    const QMargins margins = marginsAt(width);
    // The content is measured at the width that `arrange` will leave it, since text wraps
    // differently at another.
    return Layers::contentHeight(width - margins.left() - margins.right()) + margins.top() + margins.bottom();
  }

  void arrange(const QRect& content) override { Layers::arrange(content - marginsAt(content.width())); }
};

class Card final : public Container {
 public:
  using Container::Container;

 private:
  static constexpr QMargins rowMargins{14, 10, 14, 10};
  static constexpr QMargins highlightMargins{4, 4, 4, 4};
  static constexpr int minRowHeight = 44;

  static Pressable* asPressableRow(Node* node) {
    auto* pressable = dynamic_cast<Pressable*>(node);
    // A pressable that is rigid or has a fixed height is an ordinary button standing in a row, so
    // it keeps its own size and the normal margins.
    return pressable && !node->attributes.rigid && !node->attributes.height ? pressable : nullptr;
  }

  void select(std::vector<Node*>& nodes) override {
    // Before anything is measured, since the bleed is a part of the row's size.
    for (Node* node : nodes) {
      // The bleed is 10 at the sides and 6 above and below. With the highlight margins of 4 that
      // adds up to 14 and 10, so the text of a pressable row lines up with that of its neighbours.
      if (Pressable* pressable = asPressableRow(node)) pressable->bleed = rowMargins - highlightMargins;
    }
    Container::select(nodes);
  }

  Flex contentFlex() override { return {.fills = true, .blank = nodes().empty()}; }
  int contentWidth() override { return widest(nodes()) + rowMargins.left() + rowMargins.right(); }

  /// Calls `visit` with each row, its frame and the bottom of its band. Returns the height of all.
  template <class Visit>
  int forEachRow(int width, Visit visit) {
    int top = 0;
    for (Node* node : nodes()) {
      const bool bleeds = asPressableRow(node) != nullptr;
      const QMargins around = bleeds ? highlightMargins : rowMargins;
      const int room = width - around.left() - around.right();
      // A pressable row takes the full room so that its highlight spans the card; other rows take
      // the width they want.
      QSize size(bleeds ? room : node->widthIn(room), 0);
      size.setHeight(node->heightAt(size.width()));
      // A line of controls is as high as a line of text with its margins.
      const int band = size.height() <= 28 ? minRowHeight : size.height() + around.top() + around.bottom();
      // Stretches the highlight over the band. A pressable 28 high gets a band of 44 and is itself
      // made 44 - 4 - 4 = 36 high, placed 4 below the top. A plain row 28 high stays so and is
      // centred at 8; one 60 high gets a band of 60 + 20 = 80.
      if (bleeds) size.setHeight(std::max(band, minRowHeight) - around.top() - around.bottom());
      const int height = std::max(band, minRowHeight);
      visit(*node, QRect({around.left(), top + (height - size.height()) / 2}, size), top + height);
      // One pixel between two bands belongs to the separator.
      top += height + 1;
    }
    // The last row has no separator under it: two rows of 44 end with `top` at 90, which gives 89.
    // Without rows, the bound keeps the height from being -1.
    return std::max(0, top - 1);
  }

  int contentHeight(int width) override {
    return forEachRow(width, [](Node&, const QRect&, int) {});
  }

  void arrange(const QRect& content) override {
    std::vector<int> lines;
    forEachRow(content.width(), [&](Node& node, const QRect& frame, int bottom) {
      node.place(frame);
      lines.push_back(bottom);
    });
    // The last bottom is the edge of the card, where no line belongs.
    if (!lines.empty()) lines.pop_back();
    // Rows may move without a change of the card's size, so a repaint is asked for when the lines
    // differ from the old ones.
    if (std::exchange(lines_, lines) != lines) update();
  }

  /// Only near what is asked for: a card may be far higher than anything that Qt can draw in one piece.
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The plate reaches two radii beyond the exposed area, so its rounded ends fall outside of it,
    // except where the card really ends.
    const int top = std::max(0, event->rect().top() - 2 * cardRadius);
    const int bottom = std::min(height(), event->rect().bottom() + 2 * cardRadius);
    paintPlate(painter, QRect(0, top, width(), bottom - top), cardRadius, Color::card, Color::separator);
    // The lines ascend because rows are laid out from the top, so the search can skip those above.
    for (auto y = std::ranges::lower_bound(lines_, top); y != lines_.end() && *y < bottom; ++y) {
      painter.fillRect(rowMargins.left(), *y, width() - 2 * rowMargins.left(), 1,
                       Color::separator.resolved());
    }
  }

  std::vector<int> lines_;
};

class Labeled final : public Container {
 public:
  Labeled(Container* parent, const View& label, const View& control)
      : Container(parent, {column({label}), row({control}, 6)}) {}

  // Lets a control without a name of its own go by the label's text.
  QString controlName() override { return nodes().empty() ? QString() : nodes().front()->caption(); }

 private:
  static constexpr int gap = 16;
  /// Narrower than this, a wrapped label is no longer easy to read.
  static constexpr int minLabelWidth = 150;
  /// Five lines. More than that beside a button would be a tower of single words.
  static constexpr int tallLabel = 80;
  /// Under this, all the fields of a form stand below their labels, so that they have one width.
  static constexpr int minWidthForFields = 320;

  struct Frames {
    QRect label;
    QRect control;
  };

  Flex contentFlex() override { return {.fills = true, .blank = nodes().empty()}; }

  int contentWidth() override {
    // Starts at minus one gap, since n nodes have n - 1 gaps between them: widths of 100 and 50
    // give -16 + 116 + 66 = 166. An empty row would give -16, which the bound below turns into 0.
    int width = -gap;
    for (Node* node : nodes()) width += node->idealWidth() + gap;
    return std::max(0, width);
  }

  static bool mustStack(Node& label, Node& control, int width) {
    const int room = width - gap - control.idealWidth();
    // A label shorter than the minimum only needs its own width, so a brief title can stay beside
    // a wide control.
    if (room < std::min(label.idealWidth(), minLabelWidth)) return true;
    if (control.flex().fills) return width < minWidthForFields;
    // A small control, such as one 40 wide in a row of 300, where a sixth is 50, stays beside even
    // a very tall label. One of 100 leaves room for 184, and goes below if the label wrapped to
    // that is higher than both the limit and the control.
    const bool takesMuch = control.idealWidth() > width / 6;
    return takesMuch &&
           label.heightAt(label.widthIn(room)) > std::max(tallLabel, control.heightAt(control.idealWidth()));
  }

  Frames framesAt(int width) {
    const auto framed = [](Node& node, int x, int w) { return QRect(x, 0, w, node.heightAt(w)); };
    Node& label = *nodes().front();
    // A single node is treated as the label, whichever of the two it is, and the control's frame
    // stays null.
    if (nodes().size() == 1) return {framed(label, 0, label.widthIn(width)), {}};

    Node& control = *nodes().back();
    if (mustStack(label, control, width)) {
      Frames stacked{framed(label, 0, label.widthIn(width)), framed(control, 0, control.widthIn(width))};
      // QRect counts its right edge as inside, hence the width less one. The control ends flush
      // right, 8 pixels below the label.
      stacked.control.moveTopRight({width - 1, stacked.label.height() + 8});
      return stacked;
    }
    // Fields of one form line up, unless a long label needs their room.
    const int wanted = control.flex().fills ? std::min(width * 11 / 20, width - gap - label.idealWidth()) : 0;
    // At a width of 600, a field beside a label of 100 gets 600 * 11 / 20 = 330. Beside a label of
    // 350 it gets the 234 that are left, and it never gets less than its ideal width.
    const int taken = std::max(control.idealWidth(), wanted);
    Frames frames{framed(label, 0, label.widthIn(width - gap - taken)),
                  framed(control, width - taken, taken)};
    const int height = std::max(frames.label.height(), frames.control.height());
    // The lower of the two is centred against the higher one.
    frames.label.moveTop((height - frames.label.height()) / 2);
    frames.control.moveTop((height - frames.control.height()) / 2);
    return frames;
  }

  int contentHeight(int width) override {
    if (nodes().empty()) return 0;
    const Frames frames = framesAt(width);
    // Uniting with a null frame leaves the label's frame unchanged, so this holds without a
    // control too.
    return (frames.label | frames.control).height();
  }

  void arrange(const QRect& content) override {
    if (nodes().empty()) return;
    const Frames frames = framesAt(content.width());
    nodes().front()->place(frames.label.translated(content.topLeft()));
    if (nodes().size() > 1) nodes().back()->place(frames.control.translated(content.topLeft()));
  }
};

class ButtonPair final : public Row {
 public:
  ButtonPair(Container* parent, const View& first, const View& last)
      : Row(parent, {first, spacer(), last}, 4, Align::center) {}

 private:
  static constexpr int lineSpacing = 8;

  int contentHeight(int width) override {
    // Where both fit, the spacer keeps them at opposite ends. Where they do not, they stand one
    // below the other at full width, and the spacer takes no part.
    if (contentWidth() <= width) return Row::contentHeight(width);
    return nodes().front()->heightAt(width) + lineSpacing + nodes().back()->heightAt(width);
  }

  void arrange(const QRect& content) override {
    if (contentWidth() <= content.width()) return Row::arrange(content);
    const int firstHeight = nodes().front()->heightAt(content.width());
    nodes().front()->place({content.topLeft(), QSize(content.width(), firstHeight)});
    nodes().back()->place(content.adjusted(0, firstHeight + lineSpacing, 0, 0));
  }
};

}  // namespace

View form(Views sections) { return scroll(viewOf<Sheet>(std::move(sections))); }

Section::Section(View header, Views rows, View footer)
    : View(column({header, viewOf<Card>(rows), std::move(footer)}, 8)),
      header_(std::move(header)),
      rows_(std::move(rows)) {}

Section Section::footer(Text note) const { return footer(View(text(std::move(note)))); }

Section Section::footer(View content) const {
  // Builds a new section from the stored header and rows, so the one it is called on stays as it
  // was, and an earlier footer is replaced.
  return {header_, rows_,
          column({std::move(content)}, 4).font(Font::callout).secondary().padding(4, 0, 0, 0)};
}

Section section(Views rows) { return {{}, std::move(rows), {}}; }

Section section(Text title, Views rows) {
  return {text(std::move(title)).font(Font::body.semibold()).padding(4, 0), std::move(rows), {}};
}

View labeled(View label, View control) { return viewOf<Labeled>(std::move(label), std::move(control)); }

View labeled(Text title, View control) { return labeled(View(text(std::move(title))), std::move(control)); }

View labeled(Text title, Text explanation, View control) {
  return labeled(column({text(std::move(title)), detail(std::move(explanation))}, 2), std::move(control));
}

View valueRow(Text title, Text value) {
  return labeled(std::move(title), text(std::move(value)).aligned(Align::end).selectable().secondary());
}

View trailing(Views views) {
  // The spacer in front takes the free room and pushes the views to the end of the line.
  views.insert(views.begin(), spacer());
  return flow(std::move(views));
}

View apart(View first, View last) { return viewOf<ButtonPair>(std::move(first), std::move(last)); }

View disclosure(Text title, Views rows) {
  return [=] {
    const State<bool> open;
    const View arrow = chevron([open] { return open() ? "chevron.down" : "chevron.right"; });
    return group({pressable(row({text(title), spacer(), arrow}), [open] { open.set(!open()); }),
                  when(open, revealed(group(rows)))});
  };
}

}  // namespace klv::kit
