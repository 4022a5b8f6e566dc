#include "apps/desktop/kit/symbols.h"

#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <algorithm>

namespace klv::kit {
namespace {

struct Drawing {
  const char* name;
  const char* svg;
};

constexpr Drawing drawings[] = {
#include "symbols.inc"
};

QByteArray svgOf(const QString& name, bool bold) {
  const auto* found = std::ranges::find_if(drawings, [&](const Drawing& one) { return name == one.name; });
  Q_ASSERT_X(found != std::end(drawings), qPrintable(name), "no such symbol");
  if (found == std::end(drawings)) return {};
  // The icons are outlines of one weight. A stroke around them matches them to the text beside them.
  const QByteArray paint = R"(fill="#000" stroke="#000" stroke-linejoin="round" stroke-width=)";
  return QByteArray(found->svg)
      .replace(R"(fill="currentColor")", paint + (bold ? R"("1.1")" : R"("0.2")"))
      .replace(R"(viewBox="0 0 16 16")",
               bold ? R"(viewBox="-0.6 -0.6 17.2 17.2")" : R"(viewBox="0 0 16 16")");
}

}  // namespace

QPixmap symbolPixmap(const QString& name, int side, double scale, Color color, bool bold) {
  const QColor ink = color.resolved();
  const QString key =
      QStringLiteral("%1 %2 %3 %4 %5").arg(name).arg(side).arg(scale).arg(ink.rgba()).arg(bold);
  QPixmap pixmap;
  if (QPixmapCache::find(key, &pixmap)) return pixmap;

  pixmap = QPixmap(QSize(side, side) * scale);
  pixmap.fill(Qt::transparent);
  {
    QPainter painter(&pixmap);
    QSvgRenderer(svgOf(name, bold)).render(&painter);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), ink);
  }
  pixmap.setDevicePixelRatio(scale);
  QPixmapCache::insert(key, pixmap);
  return pixmap;
}

}  // namespace klv::kit
