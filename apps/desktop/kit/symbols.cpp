/*
 * Draws a named symbol from its SVG text in a single colour and keeps the result in Qt's pixmap
 * cache. On a miss the outline is rendered in black, struck through if its entry says so, and then
 * tinted as a whole.
 */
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
  bool slashed;
};

constexpr Drawing drawings[] = {
#include "symbols.inc"
};

const Drawing* drawingOf(const QString& name) {
  const auto* found = std::ranges::find_if(drawings, [&](const Drawing& one) { return name == one.name; });
  Q_ASSERT_X(found != std::end(drawings), qPrintable(name), "no such symbol");
  // Where asserts are compiled out, an unknown name leads to an empty SVG and so to a transparent
  // pixmap.
  return found == std::end(drawings) ? nullptr : found;
}

QByteArray svgOf(const Drawing* found, bool bold) {
  if (found == nullptr) return {};
  // The icons are outlines of one weight. A stroke around them matches them to the text beside them.
  const QByteArray paint = R"(fill="#000" stroke="#000" stroke-linejoin="round" stroke-width=)";
  // The replacements match the text exactly, so an icon that writes these attributes differently
  // keeps its own. The bold stroke reaches 0.55 beyond the outline, so the box grows by 0.6 on
  // each side, to 17.2, to keep it from being cut off.
  return QByteArray(found->svg)
      .replace(R"(fill="currentColor")", paint + (bold ? R"("1.1")" : R"("0.2")"))
      .replace(R"(viewBox="0 0 16 16")",
               bold ? R"(viewBox="-0.6 -0.6 17.2 17.2")" : R"(viewBox="0 0 16 16")");
}

/// A stroke from the upper left to the lower right, with a gap cut on either side of it, in the icons' own
/// 16-unit square.
void strikeThrough(QPainter& painter, double pixels, bool bold) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(pixels / 16, pixels / 16);
  const QLineF slash(2.2, 1.6, 14.4, 13.8);
  const double weight = bold ? 1.7 : 1.1;
  painter.setCompositionMode(QPainter::CompositionMode_Clear);
  // The clearing pen is 1.8 wider than the slash, which leaves a gap of 0.9 on either side.
  painter.setPen(QPen(Qt::black, weight + 1.8, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(slash);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter.setPen(QPen(Qt::black, weight, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(slash);
  painter.restore();
}

}  // namespace

QPixmap symbolPixmap(const QString& name, int side, double scale, Color color, bool bold) {
  const QColor ink = color.resolved();
  // The key holds the resolved colour, so a change of appearance does not find the old pixmap.
  const QString key =
      QStringLiteral("%1 %2 %3 %4 %5").arg(name).arg(side).arg(scale).arg(ink.rgba()).arg(bold);
  QPixmap pixmap;
  if (QPixmapCache::find(key, &pixmap)) return pixmap;

  pixmap = QPixmap(QSize(side, side) * scale);
  pixmap.fill(Qt::transparent);
  {
    QPainter painter(&pixmap);
    const Drawing* drawing = drawingOf(name);
    QSvgRenderer(svgOf(drawing, bold)).render(&painter);
    if (drawing != nullptr && drawing->slashed) strikeThrough(painter, side * scale, bold);
    // Keeps the alpha of what is drawn and replaces its colour, so it must come after the slash.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), ink);
  }
  // Set after painting, because the steps above count in device pixels: a side of 16 at scale 1.5
  // is 24.
  pixmap.setDevicePixelRatio(scale);
  QPixmapCache::insert(key, pixmap);
  return pixmap;
}

}  // namespace klv::kit
