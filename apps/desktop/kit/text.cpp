/*
 * Builds text views on one widget, Label, which measures, paints and, if asked, lets the user
 * select its text. New text arrives through a binding that drops the kept layout and the selection
 * and asks for space again. Measuring makes throwaway layouts, while painting and hit testing
 * share one that is kept until the text or the geometry changes. The TextView modifiers reach into
 * the Label when it is mounted; detail, label and badge combine it with ordinary view modifiers.
 */
#include "apps/desktop/kit/text.h"

#include <QContextMenuEvent>
#include <QPainter>

#include "apps/desktop/kit/clipboard.h"
#include "apps/desktop/kit/graphics.h"
#include "apps/desktop/kit/layout.h"
#include "apps/desktop/kit/menu.h"
#include "apps/desktop/kit/node.h"
#include "apps/desktop/kit/paragraph.h"

namespace klv::kit {
namespace {

/// The brand's amber and tangerine are for dots, symbols and fills. Small letters need more contrast.
Color legible(Color color) {
  // A Color is a pair, light look first. Accent has both halves replaced, amber only its light
  // half, and other colors pass unchanged.
  if (color == klvAccent) return {0xFFBF4505, 0xFFFF8A47};
  return color == klvAmber ? Color{0xFFA85F00, color.dark} : color;
}

class Label final : public Node {
 public:
  Label(Container* parent, const Text& content, bool marked) : Node(parent), marked_(marked) {
    bind(content, [this](const QString& now) {
      paragraph.text = now;
      // Offsets into the old text could lie beyond the end of the new one, so the selection is
      // dropped with it.
      anchor_ = cursor_ = 0;
      layout_.reset();
      invalidate();
      update();
    });
  }

  Paragraph paragraph;

  void makeSelectable() {
    // The focus policy doubles as the flag that isSelectable reads, and the focus is what brings
    // the copy keys to this widget.
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::IBeamCursor);
  }

  QAccessible::Role role() const override { return QAccessible::StaticText; }
  QString spokenName() override { return attributes.name.isEmpty() ? paragraph.text : attributes.name; }
  QString caption() override { return paragraph.text; }
  QWidget* tabStop() override { return isSelectable() ? this : nullptr; }

 private:
  static constexpr int unbounded = 1 << 20;

  bool isSelectable() const { return focusPolicy() != Qt::NoFocus; }

  std::unique_ptr<QTextLayout> layOut(int width) {
    // Only now is the font known that the views around it pass down.
    if (std::exchange(marked_, false)) paragraph.setMarked(QString(paragraph.text), inheritedFont());
    return paragraph.layOut(inheritedFont(), width);
  }

  /// Kept only by the labels that were painted, which in a long list are few.
  QTextLayout& shownLayout() {
    if (!layout_) layout_ = layOut(contentRect().width());
    return *layout_;
  }

  Flex contentFlex() override { return {.shrinks = true, .blank = paragraph.text.isEmpty()}; }

  int contentWidth() override {
    const auto layout = layOut(unbounded);
    double width = 0;
    for (int i = 0; i < layout->lineCount(); ++i)
      width = std::max(width, layout->lineAt(i).naturalTextWidth());
    // Rounded up with a little to spare, so that a layout at this very width does not wrap: 80.5
    // gives 81, 80.8 gives 82.
    return qCeil(width + 0.25);
  }

  int contentHeight(int width) override {
    const int padded = width + insets().left() + insets().right();
    // Spares a layout where the text surely fits on one line. A fixed width, or one that reaches
    // maxWidth, may be narrower than the text, and a newline breaks it at any width, so those are
    // laid out and counted.
    const bool unbroken = !attributes.width && padded >= idealWidth() && padded < attributes.maxWidth &&
                          !paragraph.text.contains(u'\n');
    const int lines = unbroken || paragraph.maxLines == 1 ? 1 : layOut(width)->lineCount();
    return lines * inheritedFont().lineHeight();
  }

  // The width may be another now, so the next paint or hit test lays out afresh.
  void arrange(const QRect&) override { layout_.reset(); }

  void paint(QPainter& painter, const QRect& content) override {
    QList<QTextLayout::FormatRange> selection;
    if (anchor_ != cursor_) {
      // The range needs a start and a positive length: a backward drag from 9 to 4 becomes start
      // 4, length 5.
      selection.append({std::min(anchor_, cursor_), std::abs(cursor_ - anchor_), {}});
      selection.back().format.setBackground(klvAccent.opacity(0.25).resolved());
    }
    // A filled button fades as a whole: its title is still to be read on it.
    if (!isActive() && inheritedColor() == Color::white) painter.setOpacity(0.8);
    painter.setPen(legible(inheritedColor()).resolved());
    shownLayout().draw(&painter, content.topLeft(), selection);
  }

  QString tooltip() override {
    // Without a line limit nothing is cut, and no layout is needed to know it. A help text of the
    // view's own wins over the full text.
    const bool elided = paragraph.maxLines > 0 && shownLayout().text().size() != paragraph.text.size();
    return attributes.help.isEmpty() && elided ? paragraph.text : attributes.help;
  }

  int positionAt(QPoint point) {
    point -= contentRect().topLeft();
    const int line = std::clamp(point.y() / inheritedFont().lineHeight(), 0, shownLayout().lineCount() - 1);
    return shownLayout().lineAt(line).xToCursor(point.x());
  }

  void select(int anchor, int cursor) {
    anchor_ = anchor;
    cursor_ = cursor;
    update();
  }

  void selectAll() { select(0, static_cast<int>(paragraph.text.size())); }

  /// All of it while nothing is selected.
  QString textToCopy() const {
    if (anchor_ == cursor_) return paragraph.text;
    return paragraph.text.mid(std::min(anchor_, cursor_), std::abs(cursor_ - anchor_));
  }

  bool event(QEvent* event) override {
    if (!isSelectable()) return Node::event(event);
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const int position = positionAt(mouse->pos());
        // A press puts both ends at the pointer, a move only the cursor: press at 3, drag to 8,
        // and 3 to 8 is selected. A right press changes nothing, so the menu can still copy the
        // selection.
        if (mouse->buttons() == Qt::LeftButton) select(mouse->isBeginEvent() ? position : anchor_, position);
        return true;
      }
      case QEvent::MouseButtonDblClick: selectAll(); return true;
      case QEvent::ContextMenu:
        // The text is taken as the menu opens, so a label that changes meanwhile does not alter
        // what gets copied.
        showMenu(*this, static_cast<QContextMenuEvent*>(event)->globalPos(),
                 {{klv::tr("Copy"), [copied = textToCopy()] { copyToClipboard(copied); }}});
        return true;
      default: return Node::event(event);
    }
  }

  void keyPressEvent(QKeyEvent* event) override {
    if (event == QKeySequence::Copy) return copyToClipboard(textToCopy());
    if (event == QKeySequence::SelectAll) return selectAll();
    event->ignore();
  }

  void focusOutEvent(QFocusEvent* event) override {
    // The context menu takes the focus as a popup, and the selection it is about to copy has to
    // stay visible.
    if (event->reason() != Qt::PopupFocusReason) select(0, 0);
  }

  bool marked_;
  std::unique_ptr<QTextLayout> layout_;
  int anchor_ = 0;
  int cursor_ = 0;
};

template <class Change>
TextView changedLabel(const View& view, Change change) {
  // The cast is unchecked: a TextView must stand directly on a Label, as those from text and
  // markedText do.
  return {view.changed([change](Node& node) { change(static_cast<Label&>(node)); })};
}

}  // namespace

TextView TextView::lines(int most) const {
  return changedLabel(*this, [most](Label& label) { label.paragraph.maxLines = most; });
}

TextView TextView::elidedInMiddle() const {
  return changedLabel(lines(1), [](Label& label) { label.paragraph.elision = Qt::ElideMiddle; });
}

TextView TextView::aligned(Align align) const {
  return changedLabel(*this, [align](Label& label) { label.paragraph.align = align; });
}

TextView TextView::selectable() const {
  return changedLabel(*this, [](Label& label) { label.makeSelectable(); });
}

TextView text(Text content) { return {viewOf<Label>(std::move(content), false)}; }

TextView markedText(TextKey sentence) { return {viewOf<Label>(Text(tr(sentence)), true)}; }

View detail(Text content) { return text(std::move(content)).font(Font::callout).secondary(); }

View label(Text symbolName, Text content) {
  return row({symbol(std::move(symbolName)), text(std::move(content))}, 6, Align::start);
}

View badge(Text content, Value<Color> tint) {
  // A secondary tint gets its ground from primary instead. A constant tint is resolved once below;
  // a changing one passes the function on, so that the ground follows it.
  const auto ground = [tint] { return (tint() == Color::secondary ? Color::primary : tint()).opacity(0.12); };
  return text(std::move(content))
      .lines(1)
      .font(Font::caption2.semibold())
      .color(tint)
      .padding(6, 2)
      .background(tint.isConstant() ? Value<Color>(ground()) : ground, 9)
      .rigid();
}

}  // namespace klv::kit
