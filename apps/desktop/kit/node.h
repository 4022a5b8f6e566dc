#pragma once

#include <QAccessible>
#include <QWidget>
#include <span>

#include "apps/desktop/kit/element.h"

namespace klv::kit {

/// How a node takes part in a layout.
struct Flex {
  /// Gets by with less than its ideal width.
  bool shrinks = false;
  bool fills = false;
  bool fillsHeight = false;
  /// Shows nothing for now, so it gets neither room nor spacing.
  bool blank = false;
  /// Takes only what nobody else wants.
  bool spacer = false;
};

/// What the modifiers of a view set.
struct Attributes {
  std::optional<Font> font;
  std::optional<Color> color;
  Color background;
  Color border;
  int radius = 0;
  QMargins padding;
  std::optional<int> width;
  std::optional<int> height;
  int minHeight = 0;
  int maxWidth = QWIDGETSIZE_MAX;
  bool fills = false;
  bool fillsHeight = false;
  bool rigid = false;
  bool enabled = true;
  QString help;
  QString name;
};

/// The base of every widget of the kit.
///
/// Qt's layouts are slow and unsure with wrapping text, so nodes lay themselves out: a node has an ideal
/// width and a height for each width, and both are remembered until it calls `invalidate`.
class Node : public QWidget, public Element {
 public:
  explicit Node(Container* parent);

  Attributes attributes;

  Container* container() const { return container_; }
  /// The nodes inside that are on show, in reading order.
  virtual std::span<Node* const> nodes() { return {}; }

  Flex flex();
  int idealWidth();
  /// The width that it takes of `available`.
  int widthIn(int available);
  int heightAt(int width);
  void place(const QRect& frame);
  virtual void invalidate();

  /// Whether it and all around it are enabled.
  bool isActive() const;
  /// Scrolls it into view.
  void reveal();

  virtual QAccessible::Role role() const { return QAccessible::Grouping; }
  virtual QString spokenName();
  virtual QString spokenValue() { return {}; }
  virtual std::optional<bool> isChecked() const { return std::nullopt; }
  /// The first text inside.
  virtual QString caption();
  /// Where the Tab key stops for this node, if it does.
  virtual QWidget* tabStop() { return nullptr; }
  virtual void press() {}
  /// The font, colour or enabled state that it inherits has changed.
  virtual void restyle();

  void collect(std::vector<Node*>& nodes) override { nodes.push_back(this); }

 protected:
  // All of these are about the content, which lies inside the padding.
  virtual Flex contentFlex() { return {}; }
  virtual int contentWidth() = 0;
  virtual int contentHeight(int width) = 0;
  virtual void arrange(const QRect& /*content*/) {}
  virtual void paint(QPainter& /*painter*/, const QRect& /*content*/) {}

  virtual QMargins insets() const { return attributes.padding; }
  virtual QString tooltip() { return attributes.help; }
  QRect contentRect() const { return rect().marginsRemoved(insets()); }
  Font inheritedFont() const;
  Color inheritedColor() const;
  /// Its own name, or else the label of the row that it stands in.
  QString labelledName();

  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  Container* container_;
  std::optional<Flex> flex_;
  std::optional<int> idealWidth_;
  /// The last width that was asked about, and its height.
  QSize measured_;
  bool arranged_ = false;
};

/// A node that holds views.
class Container : public Node {
 public:
  Container(Container* parent, const Views& views) : Node(parent) { fill(views); }
  /// A screen reader may ask for the nodes while they are going.
  ~Container() override { clear(); }

  std::span<Node* const> nodes() override;
  void invalidate() override;

  /// Brings a part of the node `inner`, somewhere inside, into view.
  virtual void scrollTo(Node& /*inner*/) {}
  /// What the controls inside are called.
  virtual QString controlName() { return {}; }

 protected:
  void fill(const Views& views) { content_ = std::make_unique<Group>(*this, views); }
  void clear();

  /// Chooses the nodes to show.
  virtual void select(std::vector<Node*>& nodes);
  Flex contentFlex() override;

 private:
  std::optional<std::vector<Node*>> shown_;
  std::unique_ptr<Group> content_;
};

/// The view of a node of type `T`, made as `T(parent, arguments...)`.
template <class T, class... Arguments>
View viewOf(Arguments... arguments) {
  return View(View::Shape::single,
              [... arguments = std::move(arguments)](Container& parent) -> std::unique_ptr<Element> {
                return std::make_unique<T>(&parent, arguments...);
              });
}

/// Fills a rounded rectangle, and draws a line of one pixel just inside its edge.
void paintPlate(QPainter& painter, const QRectF& frame, double radius, Color fill, Color border = {});

}  // namespace klv::kit
