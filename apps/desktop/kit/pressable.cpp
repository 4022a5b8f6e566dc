/*
 * Turns clicks and keys into one action and reports the checked state to assistive technology.
 * Mouse releases, Space and Return, and a radio button's arrow keys end in `press()`, which runs
 * the action while the view is active. Radio buttons find one another through the nearest
 * `ChoiceGroup` around them, and the tab stop and arrow keys rest on the order of its list.
 */
#include "apps/desktop/kit/pressable.h"

#include <QKeyEvent>
#include <QPainter>

namespace klv::kit {
namespace {

// Goes depth first, so the options come in tree order. The cast needs whatever has the radio
// button role to be a `Pressable`.
void gatherOptions(Node& node, std::vector<Pressable*>& options) {
  if (node.role() == QAccessible::RadioButton) return options.push_back(static_cast<Pressable*>(&node));
  for (Node* inner : node.nodes()) gatherOptions(*inner, options);
}

bool isChosen(const Pressable* option) { return option->isChecked() == true; }

}  // namespace

Pressable::Pressable(Container* parent, const View& face, Action action)
    : Layers(parent, {face}), action_(std::move(action)) {
  setFocusPolicy(Qt::TabFocus);
  attributes.radius = 6;
}

void Pressable::bindChecked(const Condition& checked) {
  bind(checked, [this](bool now) {
    // The optional is empty until the first call, so the initial value is stored without being
    // announced as a change.
    const bool first = !std::exchange(checked_, now);
    if (first || !QAccessible::isActive()) return;
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
  });
}

QString Pressable::spokenName() {
  if (kind == QAccessible::CheckBox || kind == QAccessible::ComboBox) return labelledName();
  return attributes.name.isEmpty() ? caption() : attributes.name;
}

QWidget* Pressable::tabStop() {
  // Of the options A, B and C, Tab stops at B if B is chosen, and at A if none is.
  if (kind != QAccessible::RadioButton || isChosen(this)) return this;
  const auto options = alternatives();
  return !options.empty() && options.front() == this && std::ranges::none_of(options, isChosen) ? this
                                                                                                : nullptr;
}

void Pressable::press() {
  if (isActive()) action_();
}

void Pressable::paint(QPainter& painter, const QRect&) {
  if (!underMouse() || !isActive()) return;
  paintPlate(painter, rect(), attributes.radius, hover.opacity(down_ ? 2 : 1));
}

bool Pressable::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::Enter:
    case QEvent::Leave: update(); break;
    case QEvent::MouseButtonPress:
    // Qt sends a double click in place of the second press, so without this case the second of two
    // quick clicks would be lost.
    case QEvent::MouseButtonDblClick:
      down_ = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
      update();
      return true;
    case QEvent::MouseButtonRelease:
      update();
      // `down_` is cleared wherever the pointer is, so a release outside cancels the click.
      if (std::exchange(down_, false) && rect().contains(static_cast<QMouseEvent*>(event)->pos())) press();
      return true;
    default: break;
  }
  return Layers::event(event);
}

void Pressable::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
    // A held key must not confirm what it has just armed.
    if (!event->isAutoRepeat()) press();
  } else if (kind == QAccessible::RadioButton && key >= Qt::Key_Left && key <= Qt::Key_Down) {
    moveChoice(key == Qt::Key_Left || key == Qt::Key_Up ? -1 : 1);
  } else {
    event->ignore();
  }
}

std::vector<Pressable*> Pressable::alternatives() {
  for (Container* outer = container(); outer; outer = outer->container()) {
    if (auto* group = dynamic_cast<ChoiceGroup*>(outer)) return group->options();
  }
  return {this};
}

void Pressable::moveChoice(int step) {
  const auto options = alternatives();
  // From the last of three options, a step of 1 gives index 3 and nothing happens: the choice does
  // not wrap around.
  const auto index = std::ranges::find(options, this) - options.begin() + step;
  if (!isActive() || index < 0 || index >= std::ssize(options)) return;
  options[index]->setFocus(Qt::TabFocusReason);
  options[index]->reveal();
  options[index]->press();
}

QString ChoiceGroup::spokenValue() {
  const auto all = options();
  const auto chosen = std::ranges::find_if(all, isChosen);
  return chosen == all.end() ? QString() : (*chosen)->spokenName();
}

std::vector<Pressable*> ChoiceGroup::options() {
  std::vector<Pressable*> found;
  gatherOptions(*this, found);
  return found;
}

}  // namespace klv::kit
