/*
 * Draws the app's mark and derives the menu bar icon and the logo from it. The geometry is kept in
 * the mark's own coordinates, and drawMark maps it to whatever frame it gets. A tunnel state
 * changes only the lifted square's colour, while the grid keeps the foreground colour.
 */
#include "apps/desktop/pages/common/brand.h"

#include <QPainter>

#include "apps/desktop/kit/graphics.h"
#include "apps/desktop/support/localization.h"

namespace klv::app {
namespace {

// Bounds of the whole mark with the lifted square already turned, its corners taken as sharp. That
// square's centre is (594, 276), and at 17 degrees it reaches about 65.3 sideways and 63.3 up,
// hence the right edge at 659.3 and the top at 212.7. Work this out again when the square or the
// angle changes.
constexpr QRectF box(396, 212.7, 263.3, 267.3);
constexpr QRectF gridSquares[] = {{396, 268, 107, 97}, {396, 378, 107, 102}, {520, 377, 108, 103}};
constexpr QRectF liftedSquare(541, 226, 106, 100);
constexpr double cornerRadius = 20;
constexpr double liftAngle = 17;

QColor faded(QColor color, float opacity) {
  color.setAlphaF(opacity);
  return color;
}

QColor liftedColor(MenuBarIcon state, const QColor& foreground) {
  switch (state) {
    case MenuBarIcon::error: return Brand::danger;
    case MenuBarIcon::connected: return Brand::tangerine;
    case MenuBarIcon::connecting:
    case MenuBarIcon::silent: return faded(Brand::tangerine, 0.45F);
    // These two share the faded foreground below, so they show no brand colour.
    case MenuBarIcon::setup:
    case MenuBarIcon::off: break;
  }
  return faded(foreground, 0.35F);
}

}  // namespace

void drawMark(QPainter& painter, const QRectF& frame, const QColor& grid, const QColor& lifted) {
  // The smaller ratio lets the whole mark fit: a frame of 640 by 160 gives 160 / 267.3, about 0.6.
  const double scale = std::min(frame.width() / box.width(), frame.height() / box.height());
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  // The offset is in frame units, so it must come before the scaling, and the box centre is scaled
  // by hand.
  painter.translate(frame.center() - box.center() * scale);
  painter.scale(scale, scale);

  painter.setBrush(grid);
  for (const QRectF& square : gridSquares) painter.drawRoundedRect(square, cornerRadius, cornerRadius);

  // Turns the square about its own centre. Without the two shifts it would swing around the
  // origin, far outside the mark.
  painter.translate(liftedSquare.center());
  painter.rotate(liftAngle);
  painter.translate(-liftedSquare.center());
  painter.setBrush(lifted);
  painter.drawRoundedRect(liftedSquare, cornerRadius, cornerRadius);
  painter.restore();
}

void drawMenuBarIcon(QPainter& painter, const QRectF& frame, MenuBarIcon state, const QColor& foreground) {
  drawMark(painter, frame, foreground, liftedColor(state, foreground));
}

QString title(MenuBarIcon state) {
  switch (state) {
    case MenuBarIcon::setup: return "Kalvoren: set up needed";
    case MenuBarIcon::off: return "Kalvoren: off";
    case MenuBarIcon::error: return "Kalvoren: error";
    case MenuBarIcon::connecting: return "Kalvoren: connecting";
    case MenuBarIcon::connected: return "Kalvoren: protected";
    // Leaves the switch for the text below, which a value outside the enum would get as well.
    case MenuBarIcon::silent: break;
  }
  return "Kalvoren: node not responding";
}

kit::View logo() {
  return kit::canvas([](QPainter& painter, const QRectF& frame) {
           drawMark(painter, frame, kit::Color{Brand::ink, Brand::onDark}.resolved(), Brand::tangerine);
         })
      .size(20)
      .accessibleName(tr("Kalvoren"));
}

}  // namespace klv::app
