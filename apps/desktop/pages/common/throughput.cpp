/*
 * Draws the tunnel's recent rates as a small chart above a row with the present rates and the
 * connection time. A tick each second writes the clock's time into a shared state, which moves the
 * duration on. The view keeps references to the tunnel and the clock, so both must outlive it.
 */
#include "apps/desktop/pages/common/throughput.h"

#include <QPainter>

#include "apps/desktop/pages/common/formats.h"

namespace klv::app {
namespace {

using Samples = std::vector<ThroughputSample>;

/// So that the noise of an idle tunnel does not fill the chart.
constexpr double leastPeak = 32768;

/// The newest sample lies at the right edge.
QPolygonF pointsOf(const Samples& samples, double ThroughputSample::* direction, double peak,
                   const QRectF& frame) {
  // A full history has one gap fewer than it has samples, so it spans the frame exactly. A shorter
  // one starts part of the way in.
  const double step = frame.width() / (TunnelController::historyLength - 1);
  QPolygonF points;
  for (auto age = std::ssize(samples); const ThroughputSample& sample : samples) {
    // Zero lies 1 above the bottom and the peak 2 below the top, which leaves room for the stroke:
    // in a frame 34 high they are 31 apart. A negative rate is drawn as zero.
    points.append({frame.right() - static_cast<double>(--age) * step,
                   frame.bottom() - 1 - std::max(0.0, sample.*direction) / peak * (frame.height() - 3)});
  }
  return points;
}

void drawSparkline(QPainter& painter, const QRectF& frame, const Samples& samples) {
  painter.fillRect(QRectF(frame.left(), frame.bottom() - 1, frame.width(), 1),
                   Color::primary.opacity(0.08).resolved());
  // One point makes no line, and first() below needs a polygon that is not empty.
  if (samples.size() < 2) return;

  double peak = leastPeak;
  // Both directions share one peak, so their heights can be compared. At the least peak, a rate of
  // 16384 reaches half the height.
  for (const ThroughputSample& sample : samples) peak = std::max({peak, sample.rx, sample.tx});
  const QPolygonF download = pointsOf(samples, &ThroughputSample::rx, peak, frame);

  QLinearGradient shade(frame.topLeft(), frame.bottomLeft());
  shade.setStops({{0, klvAccent.opacity(0.3).resolved()}, {1, klvAccent.opacity(0.02).resolved()}});
  painter.setPen(Qt::NoPen);
  painter.setBrush(shade);
  // The area is closed below its first point, not at the frame's left edge, because a short
  // history begins further right.
  painter.drawPolygon(QPolygonF(download)
                      << frame.bottomRight() << QPointF(download.first().x(), frame.bottom()));

  const auto stroke = [&](const QPolygonF& points, Color color, double width) {
    painter.setPen(QPen(color.resolved(), width, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    painter.drawPolyline(points);
  };
  stroke(download, klvAccent, 1.5);
  stroke(pointsOf(samples, &ThroughputSample::tx, peak, frame), Color::secondary.opacity(0.7), 1);
}

View metric(const char* symbolName, Color tint, Text value) {
  return row({symbol(symbolName).font(Font{9}.semibold()).color(tint),
              text(std::move(value)).font(Font::caption.medium().digits())},
             4);
}

/// Figures that the tunnel has stopped sending would read as a connection gone quiet.
QString rateOf(const TunnelController& tunnel, double LiveStats::* direction) {
  return tunnel.statsCurrent ? rate(tunnel.stats.value().*direction) : QString("–");
}

}  // namespace

View throughput(const Environment& env) {
  const TunnelController& tunnel = env.tunnel;
  const State<QDateTime> now(env.clock.date());
  const auto tick = [now, &clock = env.clock] { now.set(clock.date()); };
  const auto chart = [&](QPainter& painter, const QRectF& frame) {
    drawSparkline(painter, frame, tunnel.history);
  };
  return column(
             {canvas(chart).height(34),
              row({metric("arrow.down", klvGreen, [&] { return rateOf(tunnel, &LiveStats::rxRate); }),
                   metric("arrow.up", Color::secondary, [&] { return rateOf(tunnel, &LiveStats::txRate); }),
                   spacer(),
                   metric("clock", Color::secondary,
                          [&, now] { return duration(tunnel.connectedSince, now()); })},
                  14)},
             8)
      .help([&] {
        if (!tunnel.statsCurrent) return tr("The tunnel is not sending its figures just now.");
        return tr("%@ received, %@ sent", bytes(tunnel.stats.value().rxBytes),
                  bytes(tunnel.stats.value().txBytes));
      })
      .onAppear(tick)
      .every(1s, tick);
}

}  // namespace klv::app
