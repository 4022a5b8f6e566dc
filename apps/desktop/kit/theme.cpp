/*
 * Fits Qt's own drawing and its accessibility layer to the kit. The install step sets style, fonts
 * and an accessibility factory once, then watches the appearance and rebuilds the application
 * palette on each change. From then on Qt asks the factory for an interface to a widget, and the
 * one made for a Node answers from that node's current state.
 */
#include "apps/desktop/kit/theme.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QToolTip>

#include "apps/desktop/kit/node.h"

namespace klv::kit {
namespace {

class AccessibleNode final : public QAccessibleWidget {
 public:
  explicit AccessibleNode(Node& node) : QAccessibleWidget(&node), node_(node) {}

  static QAccessibleInterface* make(const QString&, QObject* object) {
    // Null for a widget that is no Node leaves it to Qt's other factories.
    auto* node = dynamic_cast<Node*>(object);
    return node ? new AccessibleNode(*node) : nullptr;
  }

  QAccessible::Role role() const override { return node_.role(); }

  QString text(QAccessible::Text kind) const override {
    switch (kind) {
      case QAccessible::Name: return node_.spokenName();
      case QAccessible::Value: return node_.spokenValue();
      case QAccessible::Description: return node_.attributes.help;
      default: return {};
    }
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.disabled = !node_.isActive();
    // An empty isChecked means the node has no such state at all, which differs from being
    // unchecked.
    state.checkable = node_.isChecked().has_value();
    state.checked = node_.isChecked().value_or(false);
    return state;
  }

  int childCount() const override {
    // The count, the lookup by index and the search by child must choose alike between the node's
    // own list and Qt's, or the indexes would disagree.
    return node_.nodes().empty() ? QAccessibleWidget::childCount() : static_cast<int>(node_.nodes().size());
  }

  QAccessibleInterface* child(int index) const override {
    if (node_.nodes().empty()) return QAccessibleWidget::child(index);
    if (index < 0 || index >= childCount()) return nullptr;
    return QAccessible::queryAccessibleInterface(node_.nodes()[index]);
  }

  int indexOfChild(const QAccessibleInterface* child) const override {
    const auto nodes = node_.nodes();
    const auto found = std::ranges::find(nodes, child->object());
    return found == nodes.end() ? QAccessibleWidget::indexOfChild(child)
                                : static_cast<int>(found - nodes.begin());
  }

  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    // Only a node that can be reached with Tab offers the press, and it comes first.
    if (node_.focusPolicy() == Qt::TabFocus) names.prepend(pressAction());
    return names;
  }

  void doAction(const QString& name) override {
    if (name == pressAction()) return node_.press();
    QAccessibleWidget::doAction(name);
  }

 private:
  Node& node_;
};

void applyColors() {
  QPalette palette(Color::control.resolved(), Color::card.resolved());
  for (const auto role :
       {QPalette::Text, QPalette::WindowText, QPalette::ButtonText, QPalette::ToolTipText}) {
    palette.setColor(role, Color::primary.resolved());
    // Has to follow the line before it, which sets the role for all color groups, the disabled one
    // included.
    palette.setColor(QPalette::Disabled, role, Color::tertiary.resolved());
  }
  palette.setColor(QPalette::Base, Color::card.resolved());
  palette.setColor(QPalette::ToolTipBase, Color::control.resolved());
  palette.setColor(QPalette::Highlight, klvAccent.resolved());
  palette.setColor(QPalette::HighlightedText, Qt::white);
  QApplication::setPalette(palette);
  // Tooltips have a palette of their own, which the application's does not replace.
  QToolTip::setPalette(palette);
}

}  // namespace

void installTheme() {
  // The static's initializer runs on the first call only, and the subscription then lasts until
  // the program ends. The watch applies the colors at once, so no separate first call is needed.
  static const Subscription colors = [] {
    QApplication::setStyle("Fusion");
    QApplication::setFont(Font::body.resolved());
    QToolTip::setFont(Font::callout.resolved());
    QAccessible::installFactory(AccessibleNode::make);
    return watch(Value<Appearance>(appearance()), [](Appearance) { applyColors(); });
  }();
}

}  // namespace klv::kit
