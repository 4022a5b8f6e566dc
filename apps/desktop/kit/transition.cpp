/*
 * Animates the change from one page to the next with two still pictures. When the identity
 * changes, the old page is photographed before it is replaced; once the new one is laid out, it is
 * photographed too and both go to an overlay. The overlay moves and fades them for 250 ms above
 * the live page, then hides and frees them.
 */
#include "apps/desktop/kit/transition.h"

#include <QPainter>
#include <QVariantAnimation>

#include "apps/desktop/kit/dynamic.h"
#include "apps/desktop/kit/stack.h"

namespace klv::kit {
namespace {

struct Still {
  QPixmap picture;
  Edge edge = Edge::none;
};

/// Plays the change from two pictures. The new page is in its place underneath, and takes clicks at once.
class Curtain final : public QWidget {
 public:
  explicit Curtain(QWidget& parent) : QWidget(&parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    progress_.setKeyValues({{0, 0.0}, {1, 1.0}});
    progress_.setEasingCurve(QEasingCurve::OutCubic);
    progress_.setDuration(250);
    connect(&progress_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(&progress_, &QVariantAnimation::finished, this, [this] { stop(); });
  }

  void play(Still leaving, Still coming) {
    leaving_ = std::move(leaving);
    coming_ = std::move(coming);
    setGeometry(parentWidget()->rect());
    raise();
    show();
    progress_.start();
  }

  void stop() {
    progress_.stop();
    hide();
    leaving_ = coming_ = {};
  }

 private:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // Covers the live page below, which would otherwise show through the half-faded pictures.
    painter.fillRect(rect(), Color::window.resolved());
    const auto draw = [&](const Still& still, double away) {
      painter.setOpacity(1 - away);
      // With a width of 800 and the trailing edge, a still that is 0.25 away is drawn at x = 200
      // with opacity 0.75; with no edge it fades in place.
      painter.drawPixmap(qRound(std::to_underlying(still.edge) * away * width()), 0, still.picture);
    };
    draw(leaving_, progress_.currentValue().toDouble());
    draw(coming_, 1 - progress_.currentValue().toDouble());
  }

  QVariantAnimation progress_;
  Still leaving_;
  Still coming_;
};

class Transition final : public Column {
 public:
  Transition(Container* parent, const Text& identity, const View& content, Value<Edge> edge)
      : Column(parent, {}, 0, Align::start), edgeNow_(std::move(edge)) {
    // Bound before the content is, so that it still sees the page that is about to go.
    bind(identity, [this](const QString&) { begin(); });
    fill({rebuiltFor(identity, content)});
    invalidate();
  }

 private:
  void begin() {
    // The old page leaves by the edge it came with, while the new edge is stored for the coming
    // one, even if nothing is visible to animate.
    const Edge edge = std::exchange(edge_, edgeNow_());
    if (!isVisible()) return;
    leaving_ = {photograph(), edge};
    laidOut_.schedule();
  }

  QPixmap photograph() {
    // A running curtain is a child too and would end up in the picture.
    curtain_.stop();
    // A page of 400 by 300 at ratio 2 needs 800 by 600 pixels; the ratio set next keeps the
    // drawing in logical units.
    QPixmap picture(size() * devicePixelRatio());
    picture.setDevicePixelRatio(devicePixelRatio());
    picture.fill(Qt::transparent);
    render(&picture, {}, {}, DrawChildren);
    return picture;
  }

  Value<Edge> edgeNow_;
  Edge edge_ = Edge::none;
  Still leaving_;
  Curtain curtain_{*this};
  Reaction laidOut_{[this] { curtain_.play(std::exchange(leaving_, {}), {photograph(), edge_}); },
                    Reaction::Turn::last};
};

}  // namespace

View transition(Text identity, View content, Value<Edge> edge) {
  return viewOf<Transition>(std::move(identity), std::move(content), std::move(edge)).fill();
}

}  // namespace klv::kit
