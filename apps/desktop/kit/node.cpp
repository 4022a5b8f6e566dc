/*
 * Measures, places and paints a tree of nodes, and remembers the answers until something changes.
 * Questions about size go from a container down to its shown nodes, and `place` hands out frames
 * in the same direction. `invalidate` goes the other way: it drops what a node and the containers
 * around it remember, so that the next layout asks afresh. Inherited fonts, colours, names and the
 * enabled state are looked up outwards through the containers when they are needed.
 */
#include "apps/desktop/kit/node.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

namespace klv::kit {
namespace {

constexpr double disabledOpacity = 0.45;

/// A tooltip guesses whether its text is markup, so it is always given markup that says the text verbatim.
QString verbatimTooltip(const QString& text) {
  return QStringLiteral("<p style='white-space:pre-wrap'>%1</p>").arg(text.toHtmlEscaped());
}

}  // namespace

Node::Node(Container* parent) : QWidget(parent), container_(parent) {}

Flex Node::flex() {
  if (!flex_) {
    Flex flex = contentFlex();
    flex.fills = (flex.fills || attributes.fills) && !attributes.width && !attributes.rigid;
    // Uses the `fills` just settled above, so it must come second. With `attributes.fills` and a
    // width of 200, both end up false.
    flex.shrinks = (flex.shrinks || flex.fills) && !attributes.width && !attributes.rigid;
    flex.fillsHeight = (flex.fillsHeight || attributes.fillsHeight) && !attributes.height;
    // An empty node with a fixed size or `fillsHeight` still counts as present and keeps its room.
    flex.blank = flex.blank && !attributes.width && !attributes.height && !attributes.fillsHeight;
    flex_ = flex;
  }
  return *flex_;
}

int Node::idealWidth() {
  if (attributes.width) return *attributes.width;
  if (!idealWidth_) {
    // The limit covers the padding too: content of 300 with 10 on either side and a `maxWidth` of
    // 280 gives 280. A fixed width, returned above, is not limited.
    idealWidth_ = std::min(contentWidth() + insets().left() + insets().right(), attributes.maxWidth);
  }
  return *idealWidth_;
}

int Node::widthIn(int available) {
  return std::min(available, flex().fills ? attributes.maxWidth : idealWidth());
}

int Node::heightAt(int width) {
  if (attributes.height) return *attributes.height;
  // A default `QSize` has the width -1, so after `invalidate` no real width matches and the height
  // is worked out again.
  if (measured_.width() != width) {
    const QMargins around = insets();
    const int content = contentHeight(std::max(0, width - around.left() - around.right()));
    measured_ = {width, std::max(content + around.top() + around.bottom(), attributes.minHeight)};
  }
  return measured_.height();
}

void Node::place(const QRect& frame) {
  const bool resized = frame.size() != size();
  // A node without a container keeps the geometry it has, and only its content is arranged.
  if (container_) setGeometry(frame);
  if (resized || !arranged_) {
    // Set before `arrange`, so that an `invalidate` during it is not overwritten and the next
    // `place` arranges again.
    arranged_ = true;
    arrange(contentRect());
  }
  if (container_ && isHidden()) show();
}

void Node::invalidate() {
  flex_.reset();
  idealWidth_.reset();
  measured_ = {};
  arranged_ = false;
  if (container_) container_->invalidate();
}

bool Node::isActive() const { return attributes.enabled && (!container_ || container_->isActive()); }

void Node::reveal() {
  for (Container* outer = container_; outer; outer = outer->container()) outer->scrollTo(*this);
}

QString Node::spokenName() { return attributes.name; }

QString Node::caption() {
  for (Node* node : nodes()) {
    if (QString text = node->caption(); !text.isEmpty()) return text;
  }
  return {};
}

void Node::restyle() {
  update();
  for (QObject* child : children()) {
    // Children can also be other objects, such as the menu of `showMenu`. Unlike `nodes()`,
    // `children()` includes nodes that are not on show.
    if (auto* node = dynamic_cast<Node*>(child)) node->restyle();
  }
}

Font Node::inheritedFont() const {
  if (attributes.font) return *attributes.font;
  return container_ ? container_->inheritedFont() : Font::body;
}

Color Node::inheritedColor() const {
  if (attributes.color) return *attributes.color;
  return container_ ? container_->inheritedColor() : Color::primary;
}

QString Node::labelledName() {
  QString name = attributes.name;
  for (Container* outer = container_; outer && name.isEmpty(); outer = outer->container()) {
    name = outer->controlName();
  }
  return name;
}

bool Node::event(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QWidget::event(event);
  const QString text = tooltip();
  if (!text.isEmpty()) {
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), verbatimTooltip(text), this, rect());
  }
  // An ignored tooltip event goes on to the parent widget, so the help of an outer node appears
  // over an inner one that has none.
  event->setAccepted(!text.isEmpty());
  return true;
}

void Node::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  if (!isActive()) painter.setOpacity(disabledOpacity);
  paintPlate(painter, rect(), attributes.radius, attributes.background, attributes.border);
  paint(painter, contentRect());
}

std::span<Node* const> Container::nodes() {
  if (!shown_) {
    std::vector<Node*> nodes;
    if (content_) content_->collect(nodes);
    select(nodes);
    shown_ = std::move(nodes);
  }
  return *shown_;
}

void Container::invalidate() {
  shown_.reset();
  Node::invalidate();
}

void Container::clear() {
  // The list goes first, as it points into `content_`. `reset` empties `content_` before it
  // destroys the group, so `nodes` finds nothing to collect meanwhile.
  shown_.reset();
  content_.reset();
}

void Container::select(std::vector<Node*>& nodes) {
  std::erase_if(nodes, [](Node* node) {
    if (!node->flex().blank) return false;
    // Without a size it leaves no old picture behind. When it returns, `place` sees the size
    // change and arranges it.
    node->resize(0, 0);
    return true;
  });
}

Flex Container::contentFlex() {
  Flex all{.blank = nodes().empty()};
  for (Node* node : nodes()) {
    const Flex one = node->flex();
    all.shrinks |= one.shrinks;
    all.fills |= one.fills;
    all.fillsHeight |= one.fillsHeight;
  }
  return all;
}

void paintPlate(QPainter& painter, const QRectF& frame, double radius, Color fill, Color border) {
  // Capped at half the shorter side: a frame of 37 by 22 with a radius of 22 gets 11, and so round
  // ends.
  radius = std::min({radius, frame.width() / 2, frame.height() / 2});
  if (!fill.isClear()) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill.resolved());
    painter.drawRoundedRect(frame, radius, radius);
  }
  if (!border.isClear()) {
    painter.setPen(QPen(border.resolved(), 1));
    painter.setBrush(Qt::NoBrush);
    // A pen straddles its path, so half a pixel inwards keeps the whole line inside the frame.
    painter.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
  }
}

}  // namespace klv::kit
