/*
 * Paints the menu bar icon in five states on one strip, a light row above a dark one, and adds it
 * to the album as a single picture.
 */
#include <QImage>
#include <QPainter>

#include "apps/desktop/pages/common/brand.h"
#include "apps/desktop/snapshot/scenes.h"

namespace klv::app::Snapshot {

void renderIcons(Album& album) {
  constexpr MenuBarIcon states[] = {MenuBarIcon::off, MenuBarIcon::connecting, MenuBarIcon::connected,
                                    MenuBarIcon::silent, MenuBarIcon::error};
  constexpr QSize cell(44, 32);
  constexpr int scale = 3;
  // Five cells of 44 by 32 points in two rows, at three pixels a point, make 660 by 192 pixels.
  QImage strip(QSize(cell.width() * std::size(states), cell.height() * 2) * scale, QImage::Format_ARGB32);
  QPainter painter(&strip);
  painter.scale(scale, scale);
  for (const bool dark : {false, true}) {
    const float grey = dark ? 0.16F : 0.93F;
    for (QRect frame({0, dark ? cell.height() : 0}, cell); const MenuBarIcon state : states) {
      painter.fillRect(frame, QColor::fromRgbF(grey, grey, grey));
      // The insets leave 16 by 16 points in the middle of the cell.
      drawMenuBarIcon(painter, frame.adjusted(14, 8, -14, -8), state, dark ? Qt::white : Qt::black);
      frame.translate(cell.width(), 0);
    }
  }
  painter.end();
  album.add("0-menubar-icons", strip);
}

}  // namespace klv::app::Snapshot
