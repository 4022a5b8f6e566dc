/*
 * Checks which icon wins when several conditions hold at once, and where the mark lands in a frame
 * of another shape. The second test paints into an image and measures the pixels.
 */
#include "apps/desktop/pages/common/brand.h"

#include <QImage>
#include <QPainter>

#include "apps/desktop/support/testing/qt.h"

namespace klv::app {
namespace {

TEST(Brand, TheIconSaysWhatTheTunnelDoesBeforeWhatTheAppLacks) {
  using enum TunnelStatus;
  struct Case {
    TunnelStatus status;
    bool needsSetup, hasError, nodeSilent;
    MenuBarIcon icon;
  };
  // While connected, a silent node outranks setup and errors. While the tunnel is changing state,
  // none of the flags matter. Once it is down, setup comes before an error, and silence counts for
  // nothing. The last row has a status outside the enum, which is treated like a tunnel that is
  // down.
  const Case cases[] = {
      {connected, true, true, true, MenuBarIcon::silent},
      {connected, true, true, false, MenuBarIcon::connected},
      {reasserting, true, false, true, MenuBarIcon::connecting},
      {disconnecting, false, true, false, MenuBarIcon::connecting},
      {disconnected, true, true, true, MenuBarIcon::setup},
      {invalid, false, true, true, MenuBarIcon::error},
      {disconnected, false, false, true, MenuBarIcon::off},
      {static_cast<TunnelStatus>(99), false, true, false, MenuBarIcon::error},
  };
  for (const Case& one : cases) {
    EXPECT_EQ(menuBarIcon(one.status, one.needsSetup, one.hasError, one.nodeSilent), one.icon)
        << static_cast<int>(one.status) << one.needsSetup << one.hasError << one.nodeSilent;
  }
  EXPECT_EQ(title(MenuBarIcon::connected), "Kalvoren: protected");
  EXPECT_EQ(title(MenuBarIcon::silent), "Kalvoren: node not responding");
}

TEST(Brand, TheMarkKeepsItsProportionsAndStandsInTheMiddle) {
  // Much wider than the mark, so the height sets the scale and the spare width shows whether the
  // mark is centred.
  QImage image(640, 160, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  drawMark(painter, image.rect(), Qt::black, Qt::black);
  painter.end();

  QRect painted;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // Counts pixels that are more than half opaque, so faint antialiased edges do not widen the
      // bounds.
      if (qAlpha(image.pixel(x, y)) > 127) painted |= QRect(x, y, 1, 1);
    }
  }
  // The lifted square, turned, reaches past the frame of the unturned mark by a little.
  EXPECT_NEAR(painted.width(), 160 * 263.3 / 267.3, 4);
  EXPECT_NEAR(painted.height(), 160, 4);
  EXPECT_NEAR(painted.center().x(), 320, 3);
}

}  // namespace
}  // namespace klv::app
