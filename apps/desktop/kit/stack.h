/*
 * Three containers that set nodes side by side, one below another, or on top of one another. Each
 * gives its ideal width, its height at a given width, and the nodes' places in a rectangle. Height
 * and placing must follow the same sums, or the nodes would not fit the room that was asked for.
 */
#pragma once

#include "apps/desktop/kit/node.h"

namespace klv::kit {

/// Where something of `size` starts when it is aligned within `room`.
constexpr int offset(Align align, int size, int room) {
  // A size of 40 in a room of 100 starts at 0, 30 or 60. If it is larger than the room, centring
  // gives a negative offset and it sticks out on both sides.
  return align == Align::start ? 0 : align == Align::center ? (room - size) / 2 : room - size;
}

class Row : public Container {
 public:
  Row(Container* parent, const Views& views, int spacing, Align align)
      : Container(parent, views), spacing_(spacing), align_(align) {}

 protected:
  using Line = std::span<Node* const>;

  int contentWidth() override { return idealWidthOf(nodes()); }
  int contentHeight(int width) override { return heightOf(nodes(), width); }
  void arrange(const QRect& content) override { arrangeLine(nodes(), content); }

  int idealWidthOf(Line line) const;
  int heightOf(Line line, int width) const;
  void arrangeLine(Line line, const QRect& frame) const;

 private:
  std::vector<int> widthsOf(Line line, int width) const;

  int spacing_;
  Align align_;
};

class Column : public Container {
 public:
  Column(Container* parent, const Views& views, int spacing, Align align)
      : Container(parent, views), spacing_(spacing), align_(align) {}

 protected:
  int contentWidth() override;
  int contentHeight(int width) override;
  void arrange(const QRect& content) override;

 private:
  int spacing_;
  Align align_;
};

class Layers : public Container {
 public:
  using Container::Container;

 protected:
  int contentWidth() override;
  int contentHeight(int width) override;
  void arrange(const QRect& content) override;
};

/// The largest ideal width.
int widest(std::span<Node* const> nodes);

}  // namespace klv::kit
