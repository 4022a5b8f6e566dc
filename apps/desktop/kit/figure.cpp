/*
 * Lays out a picture and its caption as a row while the caption keeps a readable width, and
 * otherwise puts the caption underneath. Height and arrangement ask the same test, so the space
 * reserved fits what is placed.
 */
#include "apps/desktop/kit/figure.h"

#include "apps/desktop/kit/stack.h"

namespace klv::kit {
namespace {

constexpr int gap = 14;
constexpr int minCaptionWidth = 160;

class Figure final : public Row {
 public:
  Figure(Container* parent, const View& picture, const View& caption)
      : Row(parent, {picture.rigid(), caption.fill()}, gap, Align::start) {}

 private:
  Node& picture() { return *nodes().front(); }
  Node& words() { return *nodes().back(); }

  bool stacksAt(int width) {
    // A picture 120 wide needs 120 + 14 + 160 = 294, so a width of 293 stacks and 294 does not.
    // With fewer than two nodes, front and back would be the same one, and the row handles it.
    return nodes().size() == 2 && picture().idealWidth() + gap + minCaptionWidth > width;
  }

  QRect pictureOnTop(int width) {
    const int side = picture().widthIn(width);
    return {offset(Align::center, side, width), 0, side, picture().heightAt(side)};
  }

  int contentHeight(int width) override {
    if (!stacksAt(width)) return Row::contentHeight(width);
    return pictureOnTop(width).height() + gap + words().heightAt(width);
  }

  void arrange(const QRect& content) override {
    if (!stacksAt(content.width())) return Row::arrange(content);
    const QRect frame = pictureOnTop(content.width());
    picture().place(frame.translated(content.topLeft()));
    words().place(content.adjusted(0, frame.height() + gap, 0, 0));
  }
};

}  // namespace

View figure(View picture, View caption) { return viewOf<Figure>(std::move(picture), std::move(caption)); }

}  // namespace klv::kit
