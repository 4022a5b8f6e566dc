/*
 * Containers that place views in wrapped lines, grids, glossaries and stacks, with the spacers and
 * dividers that go between them. Layout runs in two passes: a container is asked for its height at
 * a width, then gets a rectangle in which `arrange` places its nodes. Flow and Grid work out lines
 * or cells with the same code in both passes, so the places match the height as long as the width
 * is the same. The functions at the end wrap each node type as a view.
 */
#include "apps/desktop/kit/layout.h"

#include <QPainter>

#include "apps/desktop/kit/stack.h"

namespace klv::kit {
namespace {

class Flow final : public Row {
 public:
  Flow(Container* parent, const Views& views, int spacing, int lineSpacing)
      : Row(parent, views, spacing, Align::center), lineSpacing_(lineSpacing) {}

 private:
  Flex contentFlex() override {
    Flex flex = Row::contentFlex();
    // It can do with less than its ideal width, because it breaks into more lines.
    flex.shrinks = true;
    return flex;
  }

  std::vector<Line> linesAt(int width) {
    std::vector<Line> lines;
    // Each step drops the line just added. The lines are spans over the node list and hold no
    // copies, so they are for use within one pass.
    for (Line rest = nodes(); !rest.empty(); rest = rest.subspan(lines.back().size())) {
      // Starts at one, so a view wider than the line still gets a line and the loop moves on. With
      // spacing 8, three views of 60 in 130 give a line of two, as 60 + 8 + 60 = 128, and a line
      // of one.
      size_t count = 1;
      while (count < rest.size() && idealWidthOf(rest.first(count + 1)) <= width) ++count;
      // A spacer belongs to what it pushes to the end.
      if (count > 1 && count < rest.size() && rest[count - 1]->flex().spacer) --count;
      // A line that begins with a spacer takes the next view too, even if that is too wide, so the
      // spacer is not left alone with nothing to push.
      if (rest.size() > 1 && rest.front()->flex().spacer) count = std::max<size_t>(count, 2);
      lines.push_back(rest.first(count));
    }
    return lines;
  }

  int contentHeight(int width) override {
    // Starts one gap short, since n lines have n - 1 gaps: two lines of 20 with 6 between make -6
    // + 26 + 26 = 46. With no lines it stays negative, hence the `max`.
    int height = -lineSpacing_;
    for (const Line line : linesAt(width)) height += heightOf(line, width) + lineSpacing_;
    return std::max(height, 0);
  }

  void arrange(const QRect& content) override {
    int y = content.top();
    for (const Line line : linesAt(content.width())) {
      const int height = heightOf(line, content.width());
      arrangeLine(line, {content.left(), y, content.width(), height});
      y += height + lineSpacing_;
    }
  }

  int lineSpacing_;
};

/// Filled row by row.
class Grid : public Container {
 public:
  Grid(Container* parent, const Views& views, int columns, int spacing)
      : Container(parent, views), columns_(columns), spacing_(spacing) {}

 protected:
  struct Extent {
    int left;
    int width;
  };

  /// Fewer than were asked for where a rigid view would not fit its cell.
  virtual int columnsAt(int width) {
    // n cells of width w need n * w + (n - 1) * spacing, which gives the division below. For three
    // columns in 300 with spacing 10, a rigid view of 120 allows 310 / 130 = 2.
    int columns = columns_;
    for (Node* node : nodes()) {
      if (node->attributes.rigid)
        columns = std::min(columns, (width + spacing_) / (node->idealWidth() + spacing_));
    }
    return std::max(columns, 1);
  }

  virtual Extent extentOf(int column, int width) {
    // The pitch is a cell and the gap after it. Three columns in 300 with spacing 10 have a pitch
    // of 103 and cells of 93; the pixel left over stays at the right.
    const int pitch = (width + spacing_) / columnsAt(width);
    return {column * pitch, pitch - spacing_};
  }
  int spacing() const { return spacing_; }

 private:
  Flex contentFlex() override { return {.fills = true, .blank = nodes().empty()}; }
  // The ideal width gives every column the width of the widest view, with the full number of
  // columns.
  int contentWidth() override { return (widest(nodes()) + spacing_) * columns_ - spacing_; }

  /// Calls `visit` with each node and its cell. Returns the height of all.
  template <class Visit>
  int forEachCell(int width, Visit visit) {
    const int columns = columnsAt(width);
    int top = 0;
    int bottom = 0;
    for (int i = 0; Node * node : nodes()) {
      // A new row starts under the lowest cell so far, so a tall view pushes down the whole next
      // row.
      if (i > 0 && i % columns == 0) top = bottom + spacing_;
      const Extent column = extentOf(i++ % columns, width);
      // A view may take less than its cell, and then sits at the left. Its height is asked for at
      // the width that it really gets.
      const int cellWidth = node->widthIn(column.width);
      const QRect cell(column.left, top, cellWidth, node->heightAt(cellWidth));
      bottom = std::max(bottom, top + cell.height());
      visit(*node, cell);
    }
    return bottom;
  }

  int contentHeight(int width) override {
    return forEachCell(width, [](Node&, const QRect&) {});
  }

  void arrange(const QRect& content) override {
    // Cells are counted from the content's corner, so they are moved to where the content lies.
    forEachCell(content.width(),
                [&](Node& node, const QRect& cell) { node.place(cell.translated(content.topLeft())); });
  }

  int columns_;
  int spacing_;
};

// Takes its views in pairs, a term and then its explanation. The first column is as wide as the
// terms need, and the second gets the rest.
class Glossary final : public Grid {
 public:
  Glossary(Container* parent, const Views& views, int spacing) : Grid(parent, views, 2, spacing) {}

 private:
  // Fixed, even for rigid views: with another number of columns the pairs would come apart.
  int columnsAt(int) override { return 2; }

  Extent extentOf(int column, int width) override {
    int terms = 0;
    // Terms are at the even places and are offered half the width at most. In 300 with spacing 12,
    // a widest term of 80 puts the explanations at 92, with a width of 208.
    for (size_t i = 0; i < nodes().size(); i += 2) terms = std::max(terms, nodes()[i]->widthIn(width / 2));
    return column == 0 ? Extent{0, terms} : Extent{terms + spacing(), width - terms - spacing()};
  }
};

class Topmost final : public Layers {
 public:
  using Layers::Layers;

 private:
  void select(std::vector<Node*>& nodes) override {
    // Without this, `size() - 1` would wrap round and `back()` would read from an empty list.
    if (nodes.empty()) return;
    // Hidden but not destroyed, so a covered page keeps what was typed into it. Only the last node
    // is left for the layout.
    for (Node* covered : std::span(nodes).first(nodes.size() - 1)) covered->hide();
    nodes = {nodes.back()};
  }

  Flex contentFlex() override { return {.fills = true, .fillsHeight = true}; }

  void arrange(const QRect& content) override {
    for (Node* node : nodes()) node->place(content);
  }
};

/// A node whose meaning depends on the direction of its container.
class Gap : public Node {
 public:
  Gap(Container* parent, int length) : Node(parent), length_(length) {}

 protected:
  // Looked up at each call, from the container that the node is in. A Flow counts as a row since
  // it derives from Row; a column, a grid or layers do not.
  bool inRow() const { return dynamic_cast<Row*>(container()) != nullptr; }
  int contentWidth() override { return inRow() ? length_ : 0; }
  int contentHeight(int) override { return inRow() ? 0 : length_; }

 private:
  int length_;
};

class Spacer final : public Gap {
  using Gap::Gap;
  // Stretches along its container's direction, with `length_` as its size before that. `spacer` is
  // the mark that Flow looks for when it breaks lines.
  Flex contentFlex() override { return {.fills = inRow(), .fillsHeight = !inRow(), .spacer = true}; }
};

class Divider final : public Gap {
  using Gap::Gap;
  // The other way round from a spacer: it stretches across the direction, and `length_` is its
  // thickness.
  Flex contentFlex() override { return {.fills = !inRow(), .fillsHeight = inRow()}; }
  void paint(QPainter& painter, const QRect& content) override {
    painter.fillRect(content, Color::separator.resolved());
  }
};

}  // namespace

View row(Views views, int spacing, Align vertically) {
  return viewOf<Row>(std::move(views), spacing, vertically);
}

View flow(Views views, int spacing, int lineSpacing) {
  return viewOf<Flow>(std::move(views), spacing, lineSpacing);
}

View column(Views views, int spacing, Align horizontally) {
  return viewOf<Column>(std::move(views), spacing, horizontally);
}

View grid(int columns, Views views, int spacing) { return viewOf<Grid>(std::move(views), columns, spacing); }
View glossary(Views views, int spacing) { return viewOf<Glossary>(std::move(views), spacing); }
View layers(Views views) { return viewOf<Layers>(std::move(views)); }

View topmost(Views views) { return viewOf<Topmost>(std::move(views)); }

View spacer(int atLeast) { return viewOf<Spacer>(atLeast); }
View divider() { return viewOf<Divider>(1); }

}  // namespace klv::kit
