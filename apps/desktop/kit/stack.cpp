/*
 * Measures and places nodes in rows, columns and layers. Heights depend on widths, so widths are
 * settled first, and a row's `heightOf` and `arrangeLine` both take them from `widthsOf` to agree.
 * Room that is missing or left over goes through `share` in a row, while a column divides it among
 * the nodes that fill the height.
 */
#include "apps/desktop/kit/stack.h"

#include <algorithm>

namespace klv::kit {
namespace {

int gaps(std::span<Node* const> nodes, int spacing) {
  // Without the test, an empty line would count as minus one gap.
  return nodes.empty() ? 0 : spacing * (static_cast<int>(nodes.size()) - 1);
}

template <class Wanted>
std::vector<size_t> indicesOf(std::span<Node* const> nodes, Wanted wanted) {
  std::vector<size_t> indices;
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (wanted(nodes[i]->flex())) indices.push_back(i);
  }
  return indices;
}

/// Shares `room` evenly among `takers`, giving none more than its limit. Returns what is left.
template <class Limit>
int share(int room, std::vector<size_t> takers, std::vector<int>& sizes, Limit limit) {
  // The smallest limits come first, so that what they cannot take passes to the others. A room of
  // 100 with limits 10, 60 and 80 gives 10, then 90 / 2 = 45, then 45. Dividing by those still
  // waiting also hands out the remainder: 100 among three is 33, 33 and 34. A negative room gives
  // zeros and is returned unchanged.
  std::ranges::sort(takers, {}, limit);
  for (int left = static_cast<int>(takers.size()); const size_t i : takers) {
    sizes[i] = std::clamp(room / left--, 0, limit(i));
    room -= sizes[i];
  }
  return room;
}

}  // namespace

int widest(std::span<Node* const> nodes) {
  int width = 0;
  for (Node* node : nodes) width = std::max(width, node->idealWidth());
  return width;
}

int Row::idealWidthOf(Line line) const {
  int width = gaps(line, spacing_);
  for (Node* node : line) width += node->idealWidth();
  return width;
}

std::vector<int> Row::widthsOf(Line line, int width) const {
  std::vector<int> widths;
  for (Node* node : line) widths.push_back(node->idealWidth());
  int spare = width - idealWidthOf(line);

  if (spare < 0) {
    const auto squeeze = [&](const std::vector<size_t>& givers) {
      for (const size_t i : givers) spare += widths[i];
      // The limits are a copy, since `share` overwrites `widths` while it still asks for them.
      spare = share(spare, givers, widths, [ideal = widths](size_t i) { return ideal[i]; });
    };
    // Say ideal widths of 80, which shrinks, and 50, without gaps. At a width of 100 the first
    // becomes 50. At 30 it falls to 0 with 20 still missing, so the second pass cuts the other to
    // 30.
    squeeze(indicesOf(line, [](Flex flex) { return flex.shrinks && !flex.spacer; }));
    if (spare < 0) squeeze(indicesOf(line, [](Flex) { return true; }));
    return widths;
  }

  std::vector<int> extra(line.size());
  const auto headroom = [&](size_t i) { return line[i]->attributes.maxWidth - widths[i]; };
  spare =
      share(spare, indicesOf(line, [](Flex flex) { return flex.fills && !flex.spacer; }), extra, headroom);
  // Spacers come second: they get what the filling views leave once at their maximum width.
  share(spare, indicesOf(line, [](Flex flex) { return flex.spacer; }), extra, headroom);
  std::ranges::transform(widths, extra, widths.begin(), std::plus());
  return widths;
}

int Row::heightOf(Line line, int width) const {
  const std::vector<int> widths = widthsOf(line, width);
  int height = 0;
  for (size_t i = 0; i < line.size(); ++i) height = std::max(height, line[i]->heightAt(widths[i]));
  return height;
}

void Row::arrangeLine(Line line, const QRect& frame) const {
  const std::vector<int> widths = widthsOf(line, frame.width());
  int x = frame.left();
  for (size_t i = 0; i < line.size(); ++i) {
    const int height = line[i]->flex().fillsHeight ? frame.height() : line[i]->heightAt(widths[i]);
    line[i]->place({x, frame.top() + offset(align_, height, frame.height()), widths[i], height});
    x += widths[i] + spacing_;
  }
}

int Column::contentWidth() { return widest(nodes()); }

int Column::contentHeight(int width) {
  int height = gaps(nodes(), spacing_);
  for (Node* node : nodes()) height += node->heightAt(node->widthIn(width));
  return height;
}

void Column::arrange(const QRect& content) {
  int spare = content.height() - contentHeight(content.width());
  auto stretching = std::ranges::count_if(nodes(), [](Node* node) { return node->flex().fillsHeight; });
  int y = content.top();
  for (Node* node : nodes()) {
    const int width = node->widthIn(content.width());
    // Dividing by the nodes still to come loses no pixel: 10 among three is 3, 3 and 4. If the
    // content is too tall, `spare` is negative and these nodes shrink instead.
    const int extra = node->flex().fillsHeight && stretching > 0 ? spare / static_cast<int>(stretching--) : 0;
    const int height = std::max(0, node->heightAt(width) + extra);
    node->place({content.left() + offset(align_, width, content.width()), y, width, height});
    spare -= extra;
    y += height + spacing_;
  }
}

int Layers::contentWidth() { return widest(nodes()); }

int Layers::contentHeight(int width) {
  int height = 0;
  for (Node* node : nodes()) height = std::max(height, node->heightAt(node->widthIn(width)));
  return height;
}

void Layers::arrange(const QRect& content) {
  for (Node* node : nodes()) {
    const int width = node->widthIn(content.width());
    const int height = node->flex().fillsHeight ? content.height() : node->heightAt(width);
    node->place({content.left() + offset(Align::center, width, content.width()),
                 content.top() + offset(Align::center, height, content.height()), width, height});
    // Raising them in turn puts later views above earlier ones.
    if (nodes().size() > 1) node->raise();
  }
}

}  // namespace klv::kit
