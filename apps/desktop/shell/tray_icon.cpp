/*
 * Draws the app's icons and runs the tray icon. A watch on the tunnel's icon and on the tray's
 * darkness redraws the picture and sets the tooltip when either changes. The context menu is the
 * StatusMenu, and a plain click asks the router for the main window.
 */
#include "apps/desktop/shell/tray_icon.h"

#include <QPainter>

#include "apps/desktop/pages/common/brand.h"

namespace klv::app {
namespace {

QIcon iconOf(std::initializer_list<int> sides, const std::function<void(QPainter&, const QRectF&)>& draw) {
  QIcon icon;
  // Each size is drawn on its own and not scaled from another, and painting ends before the icon
  // takes the pixmap.
  for (const int side : sides) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    draw(painter, pixmap.rect());
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

QRectF shrunk(const QRectF& frame, double share) {
  // The share is taken off each side: 0.12 of 32 is 3.84, which leaves 24.32.
  const double by = frame.width() * share;
  return frame.adjusted(by, by, -by, -by);
}

/// No tray tells its colour. GNOME's is dark in either appearance, and the others follow the windows.
bool trayIsDark() {
  return appearance().value() == Appearance::dark || qgetenv("XDG_CURRENT_DESKTOP").contains("GNOME");
}

}  // namespace

TrayIcon::TrayIcon(const Environment& env, WindowRouter& router) : menu_(env, router) {
  using Look = std::pair<MenuBarIcon, bool>;
  // look_ is declared after icon_ and so is destroyed first, which ends the watch before the icon
  // it writes to is gone.
  look_ =
      watch<Look>([&tunnel = env.tunnel] { return Look(tunnel.icon, trayIsDark()); },
                  [this](const Look& look) {
                    icon_.setIcon(iconOf({16, 22, 32, 44, 64}, [&](QPainter& painter, const QRectF& frame) {
                      drawMenuBarIcon(painter, shrunk(frame, frame.width() > 16 ? 0.12 : 0), look.first,
                                      look.second ? Qt::white : Qt::black);
                    }));
                    icon_.setToolTip(title(look.first));
                  });
  icon_.setContextMenu(&menu());
  QObject::connect(&icon_, &QSystemTrayIcon::activated, [&router](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger) router.openMainWindow.post();
  });
  icon_.show();
}

QIcon windowIcon() {
  // At 32 pixels the plate is set in by 2 on each side, and the mark by 8.
  return iconOf({32, 128}, [](QPainter& painter, const QRectF& frame) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(Brand::ink));
    painter.drawRoundedRect(shrunk(frame, 0.0625), 44, 44, Qt::RelativeSize);
    drawMark(painter, shrunk(frame, 0.25), Brand::onDark, Brand::tangerine);
  });
}

}  // namespace klv::app
