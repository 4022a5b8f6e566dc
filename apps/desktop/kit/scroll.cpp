/*
 * Shows a window onto content that may be taller than itself, with the scroll bar's value as the
 * one record of the position. Wheel, keys and `scrollTo` change that value, and its signal moves
 * the content. `arrange` sets the range from the content's height and places the content at the
 * current value.
 */
#include <QCoreApplication>
#include <QKeyEvent>
#include <QScrollBar>

#include "apps/desktop/kit/layout.h"
#include "apps/desktop/kit/stack.h"

namespace klv::kit {
namespace {

constexpr int barWidth = 12;
constexpr int revealMargin = 16;

/// The bar floats over the content's margin, so the content's width never depends on its height.
class Scroll final : public Layers {
 public:
  // The column makes one node of the content, and `arrange` measures just the first node.
  Scroll(Container* parent, const View& content) : Layers(parent, {column({content})}), bar_(this) {
    bar_.setSingleStep(24);
    bar_.setContextMenuPolicy(Qt::NoContextMenu);
    bar_.setStyleSheet(
        "QScrollBar { background: transparent; padding: 3px }"
        "QScrollBar::handle { background: rgba(128, 132, 144, 100); border-radius: 3px; min-height: 32px }"
        "QScrollBar::handle:hover { background: rgba(128, 132, 144, 190) }"
        "QScrollBar::add-line, QScrollBar::sub-line { height: 0 }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: none }");
    connect(&bar_, &QScrollBar::valueChanged, this, [this](int value) {
      for (Node* node : nodes()) node->move(node->x(), contentRect().top() - value);
    });
  }

  QAccessible::Role role() const override { return QAccessible::Pane; }

  void scrollTo(Node& inner) override {
    // Adding the bar's value gives the position as it would be unscrolled, which stays the same
    // while the two calls below scroll.
    const int top = inner.mapTo(this, QPoint()).y() + bar_.value();
    // The first call brings the bottom edge in, the second the top. In a view 400 high at value 0,
    // a node at 500 that is 100 high scrolls to 500 + 100 + 16 - 400 = 216. For a node too tall to
    // fit, the top wins because it comes last.
    bar_.setValue(std::max(bar_.value(), top + inner.height() + revealMargin - height()));
    bar_.setValue(std::min(bar_.value(), top - revealMargin));
  }

  /// A page without controls must scroll from the keyboard too.
  QWidget* tabStop() override { return bar_.maximum() > 0 ? this : nullptr; }

 private:
  Flex contentFlex() override { return {.fills = true, .fillsHeight = true}; }

  void arrange(const QRect& content) override {
    const int height = nodes().empty() ? 0 : nodes().front()->heightAt(content.width());
    // Must precede the placing below: a smaller range can lower the bar's value, which the nodes'
    // position is taken from.
    bar_.setRange(0, std::max(0, height - content.height()));
    bar_.setPageStep(content.height());
    bar_.setGeometry(width() - barWidth, 0, barWidth, this->height());
    bar_.setVisible(bar_.maximum() > 0);
    for (Node* node : nodes()) {
      node->place({content.left(), content.top() - bar_.value(), content.width(), height});
    }
    bar_.raise();
  }

  void wheelEvent(QWheelEvent* event) override {
    if (!event->pixelDelta().isNull()) return bar_.setValue(bar_.value() - event->pixelDelta().y());
    // A wheel notch is 120 units, so it scrolls 120 * 3 * 24 / 120 = 72 pixels. Dividing last
    // keeps the small steps of fine wheels.
    bar_.setValue(bar_.value() - event->angleDelta().y() * 3 * bar_.singleStep() / 120);
  }

  void keyPressEvent(QKeyEvent* event) override {
    switch (event->key()) {
      case Qt::Key_Up: return bar_.triggerAction(QScrollBar::SliderSingleStepSub);
      case Qt::Key_Down: return bar_.triggerAction(QScrollBar::SliderSingleStepAdd);
      case Qt::Key_PageUp: return bar_.triggerAction(QScrollBar::SliderPageStepSub);
      case Qt::Key_PageDown: return bar_.triggerAction(QScrollBar::SliderPageStepAdd);
      case Qt::Key_Home: return bar_.triggerAction(QScrollBar::SliderToMinimum);
      case Qt::Key_End: return bar_.triggerAction(QScrollBar::SliderToMaximum);
      default: event->ignore();
    }
  }

  QScrollBar bar_;
};

}  // namespace

View scroll(View content) { return viewOf<Scroll>(std::move(content)); }

}  // namespace klv::kit
