#include "apps/desktop/kit/host.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPainter>

#include "apps/desktop/kit/layout.h"
#include "apps/desktop/kit/theme.h"

namespace klv::kit {
namespace {

struct Stop {
  Node* node;
  QWidget* widget;
};

/// In reading order, which for rows that come and go is not the order in which they were made.
void gatherStops(Node& node, std::vector<Stop>& stops) {
  QWidget* widget = node.tabStop();
  if (widget && (node.isActive() || widget->hasFocus())) stops.push_back({&node, widget});
  for (Node* inner : node.nodes()) gatherStops(*inner, stops);
}

}  // namespace

/// Lies over the whole window, since the ring is drawn outside its control. It shows only for the keyboard.
class Host::FocusRing final : public QWidget {
 public:
  explicit FocusRing(Host& host) : QWidget(&host), host_(host) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(qApp, &QApplication::focusChanged, this, [this] { update(); });
  }

 private:
  void paintEvent(QPaintEvent*) override {
    auto* node = dynamic_cast<Node*>(host_.focusWidget());
    if (!node || node == &host_ || !node->hasFocus() || !host_.testAttribute(Qt::WA_KeyboardFocusChange))
      return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (Node* outer = node->container(); outer; outer = outer->container()) {
      if (outer->role() == QAccessible::Pane) painter.setClipRect(frameOf(*outer), Qt::IntersectClip);
    }
    const double reach = node->role() == QAccessible::Pane ? -2 : 2;
    const QRectF frame = QRectF(frameOf(*node)).adjusted(-reach, -reach, reach, reach);
    const double radius = std::min<double>(node->attributes.radius + 2, frame.height() / 2);
    painter.setPen(QPen(klvAccent.opacity(0.75).resolved(), 2));
    painter.drawRoundedRect(frame, radius, radius);
  }

  QRect frameOf(const QWidget& widget) const { return {widget.mapTo(&host_, QPoint()), widget.size()}; }

  Host& host_;
};

Host::Host(const View& content, int width, std::optional<int> height)
    : Layers(nullptr, {}), followsContent_(!height), ring_(std::make_unique<FocusRing>(*this)) {
  installTheme();
  attributes.background = Color::window;
  setAttribute(Qt::WA_QuitOnClose, false);
  // Or Qt would hand the focus to the first control, and show a ring that nobody asked for.
  setFocusPolicy(Qt::ClickFocus);
  setFocus();
  resize(width, height.value_or(1));
  fill({column({content}).fill()});
  bind(Value<Appearance>(appearance()), [this](Appearance) { restyle(); });
  invalidate();
  layOut();
}

Host::~Host() { clear(); }

void Host::invalidate() {
  Layers::invalidate();
  layout_.schedule();
}

void Host::layOut() {
  if (followsContent_) setFixedSize(width(), std::max(1, heightAt(width())));
  place(rect());
}

void Host::arrange(const QRect& content) {
  for (Node* node : nodes()) node->place(content);
  ring_->setGeometry(rect());
  ring_->raise();
}

void Host::resizeEvent(QResizeEvent*) { arrange(rect()); }

void Host::closeEvent(QCloseEvent*) { closed(); }

bool Host::focusNextPrevChild(bool next) {
  QWidget* focused = focusWidget();
  // Qt also calls this when the focused widget is hidden or destroyed, and then the tree is not to be walked.
  if (focused && !focused->isVisible()) {
    setFocus();
    return true;
  }
  std::vector<Stop> stops;
  gatherStops(*this, stops);
  if (stops.empty()) return false;
  const auto count = std::ssize(stops);
  const auto now = std::ranges::find(stops, focused, &Stop::widget) - stops.begin();
  const Stop& stop = stops[now == count && next ? 0 : (now + (next ? 1 : count - 1)) % count];
  setAttribute(Qt::WA_KeyboardFocusChange);
  stop.widget->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  stop.node->reveal();
  return true;
}

}  // namespace klv::kit
