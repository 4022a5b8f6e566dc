/*
 * Small nodes that paint pictures, and the functions that wrap them as views. A bound value that
 * changes is stored, then asks for both a new layout and a repaint, since an empty name, a clear
 * colour or a failed code leaves the node blank. Colour and font are read from the surroundings at
 * paint time. Spinner and canvas report no size of their own, so theirs comes from the view's
 * attributes. Where sharpness matters, painting works in device pixels, with the scale taken from
 * the painter and not from the screen.
 */
#include "apps/desktop/kit/graphics.h"

#include <QIcon>
#include <QPaintEngine>
#include <QPainter>
#include <QVariantAnimation>

#include <qrencode.h>

#include "apps/desktop/kit/node.h"
#include "apps/desktop/kit/symbols.h"

namespace klv::kit {
namespace {

/// Device pixels for each logical one. A picture's may differ from the screen's.
double scaleOf(const QPainter& painter) { return painter.paintEngine()->paintDevice()->devicePixelRatio(); }

// A side larger than the frame gives negative offsets, so the square overhangs on both sides.
// Halves are cut off: a side of 16 in a frame of 21 by 18 starts at 2 and 1.
QRect centred(int side, const QRect& frame) {
  return {frame.left() + (frame.width() - side) / 2, frame.top() + (frame.height() - side) / 2, side, side};
}

class Symbol final : public Node {
 public:
  Symbol(Container* parent, const Text& name) : Node(parent) {
    bind(name, [this](const QString& now) {
      name_ = now;
      invalidate();
      update();
    });
  }

 private:
  /// Beside body text it is 16, the grid that the icons were drawn on.
  int side() const {
    // Only the body size maps to 16. Any other size n gives n + 1.
    const int size = inheritedFont().size;
    return size == Font::body.size ? 16 : size + 1;
  }

  Flex contentFlex() override { return {.blank = name_.isEmpty()}; }
  int contentWidth() override { return side(); }
  // A whole line high, not `side()`, so that the centring in `paint` lines the symbol up with text
  // beside it.
  int contentHeight(int) override { return inheritedFont().lineHeight(); }

  void paint(QPainter& painter, const QRect& content) override {
    if (name_.isEmpty()) return;
    const bool bold = inheritedFont().weight >= Font::body.semibold().weight;
    painter.drawPixmap(centred(side(), content).topLeft(),
                       symbolPixmap(name_, side(), scaleOf(painter), inheritedColor(), bold));
  }

  QString name_;
};

class Dot final : public Node {
 public:
  Dot(Container* parent, const Value<Color>& color, int diameter) : Node(parent), diameter_(diameter) {
    bind(color, [this](Color now) {
      color_ = now;
      // Needed as well as the repaint, because a change to or from a clear colour alters the
      // layout.
      invalidate();
      update();
    });
  }

 private:
  Flex contentFlex() override { return {.blank = color_.isClear()}; }
  int contentWidth() override { return diameter_; }
  int contentHeight(int) override { return inheritedFont().lineHeight(); }
  void paint(QPainter& painter, const QRect& content) override {
    paintPlate(painter, centred(diameter_, content), diameter_, color_);
  }

  int diameter_;
  Color color_;
};

/// A node whose size comes from its attributes alone.
class Picture : public Node {
 public:
  using Node::Node;
  QAccessible::Role role() const override { return QAccessible::Graphic; }

 private:
  // Zero, so a view made from this needs a size from outside, as `spinner` and `icon` give it.
  int contentWidth() override { return 0; }
  int contentHeight(int) override { return 0; }
};

class Spinner final : public Picture {
 public:
  explicit Spinner(Container* parent) : Picture(parent) {
    turn_.setStartValue(0);
    // The same angle as 0, so the endless loop has no visible jump.
    turn_.setEndValue(360);
    turn_.setDuration(900);
    turn_.setLoopCount(-1);
    connect(&turn_, &QVariantAnimation::valueChanged, this, [this] { update(); });
  }

 private:
  // Tied to being visible, so that a hidden spinner causes no repaints. Each showing starts the
  // turn again from 0.
  void showEvent(QShowEvent*) override { turn_.start(); }
  void hideEvent(QHideEvent*) override { turn_.stop(); }

  void paint(QPainter& painter, const QRect& content) override {
    const double stroke = content.width() < 24 ? 2 : 2.5;
    // A pen is centred on its path, so half of it would fall outside. At 14 wide the stroke is 2
    // and the circle 12.
    const QRectF circle = QRectF(content).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    painter.setPen(QPen(inheritedColor().opacity(0.15).resolved(), stroke));
    painter.drawEllipse(circle);
    painter.setPen(QPen(inheritedColor().resolved(), stroke, Qt::SolidLine, Qt::RoundCap));
    // Qt counts in sixteenths of a degree, counterclockwise from three o'clock. The minus makes
    // the arc turn clockwise: at 90 it starts from six o'clock. It spans 108 degrees, three tenths
    // of the circle.
    painter.drawArc(circle, -turn_.currentValue().toInt() * 16, 108 * 16);
  }

  QVariantAnimation turn_;
};

class Canvas final : public Picture {
 public:
  using Draw = std::function<void(QPainter&, const QRectF&)>;

  Canvas(Container* parent, Draw draw) : Picture(parent), draw_(std::move(draw)) {}

 private:
  Flex contentFlex() override { return {.fills = true}; }
  void paint(QPainter& painter, const QRect& content) override {
    // Tracked anew at each paint, as `draw_` may read other properties from one run to the next.
    changes_.track([&] { draw_(painter, content); });
  }

  Draw draw_;
  Reaction changes_{[this] { update(); }};
};

/// One pixel for each module.
QImage encodeQr(const QString& text) {
  const QByteArray data = text.toUtf8();
  // The library allocates the code, so its own function must free it. Version 0 lets it pick the
  // smallest code that holds the data.
  const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeData(static_cast<int>(data.size()), reinterpret_cast<const uchar*>(data.data()), 0,
                        QR_ECLEVEL_M),
      QRcode_free);
  // A null image is how failure reaches `QrCode`, which is then blank.
  if (!code) return {};
  QImage image(code->width, code->width, QImage::Format_RGB32);
  for (int i = 0; i < code->width * code->width; ++i) {
    // The lowest bit tells a dark module from a light one, and the others are masked off. With a
    // width of 21, index 30 is column 9 of row 1.
    image.setPixel(i % code->width, i / code->width, code->data[i] & 1 ? 0xFF000000 : 0xFFFFFFFF);
  }
  return image;
}

class QrCode final : public Node {
 public:
  QrCode(Container* parent, const Text& content, int side) : Node(parent), side_(side) {
    bind(content, [this](const QString& now) {
      modules_ = encodeQr(now);
      invalidate();
      update();
    });
  }

  QAccessible::Role role() const override { return QAccessible::Graphic; }

 private:
  // Logical pixels kept free on each side. The image from `encodeQr` has no border of its own.
  static constexpr int margin = 6;

  Flex contentFlex() override { return {.blank = modules_.isNull()}; }
  /// It grows where a module would get less than two pixels, which cameras cannot read.
  int contentWidth() override { return std::max(side_, 2 * (modules_.width() + margin)); }
  int contentHeight(int) override { return contentWidth(); }

  void paint(QPainter& painter, const QRect& content) override {
    // Also keeps the division by the width below from dividing by zero.
    if (modules_.isNull()) return;
    paintPlate(painter, content, 8, Color::white, Color::separator);
    const double scale = scaleOf(painter);
    // Rounded down to whole device pixels. For 25 modules in 120 at a scale of 1.5, 108 * 1.5 =
    // 162 gives 6 each, so the code is 150 device pixels or 100 logical ones, and centring leaves
    // 10 around it.
    const int module = static_cast<int>((content.width() - 2 * margin) * scale) / modules_.width();
    // The default scaling does no smoothing, which keeps the edges of the modules sharp.
    QImage code = modules_.scaled(modules_.size() * module);
    // Without this the painter would enlarge the image a second time.
    code.setDevicePixelRatio(scale);
    painter.drawImage(centred(qRound(code.width() / scale), content).topLeft(), code);
  }

  int side_;
  QImage modules_;
};

}  // namespace

View symbol(Text name) { return viewOf<Symbol>(std::move(name)); }

View chevron(Text name) {
  return symbol(std::move(name)).font(Font::caption2.semibold()).color(Color::tertiary);
}

View dot(Value<Color> color, int diameter) { return viewOf<Dot>(std::move(color), diameter); }

View spinner(int diameter) { return viewOf<Spinner>().size(diameter); }

// `source` runs inside the canvas's `draw`, at every paint, so a property that it reads brings a
// repaint when it changes.
View icon(std::function<QIcon()> source, int side) {
  return canvas([=](QPainter& painter, const QRectF& frame) {
           const double scale = scaleOf(painter);
           const QPixmap picture = source().pixmap(QSize(side, side), scale);
           // Drawn into the whole frame, so a pixmap smaller than was asked for is stretched.
           if (!picture.isNull()) return painter.drawPixmap(frame.toRect(), picture);
           paintPlate(painter, frame, side * 0.24, Color::primary.opacity(0.08));
           // About six tenths of the side, and even, so that it centres exactly in an even side:
           // 32 gives 18, with 7 around it.
           const int inner = side * 3 / 10 * 2;
           painter.drawPixmap(centred(inner, frame.toRect()).topLeft(),
                              symbolPixmap("terminal", inner, scale, Color::secondary));
         })
      .size(side);
}

View qrCode(Text content, int side) { return viewOf<QrCode>(std::move(content), side); }

View canvas(std::function<void(QPainter&, const QRectF&)> draw) { return viewOf<Canvas>(std::move(draw)); }

}  // namespace klv::kit
