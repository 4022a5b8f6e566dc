/*
 * Drives a window through its accessibility tree. A request first lets pending events and
 * reactions finish; where it names a control, the tree is then flattened into a list, the control
 * is picked by its words, and its state is returned or real input is sent to it. Failures travel
 * back as results through KLV_TRY. Only the function that gives the window is kept between calls,
 * so items are looked up afresh for each request.
 */
#include "apps/desktop/kit/automation/user.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QWindow>

#include <QtTest/qtestkeyboard.h>
#include <QtTest/qtestmouse.h>

#include "apps/desktop/kit/menu.h"
#include "apps/desktop/kit/node.h"
#include "apps/desktop/support/strings.h"

namespace klv::kit {
namespace {

using Item = QAccessibleInterface;

// Puts a parent before its children and siblings in their order, which is the reading order that
// the searches below rely on.
void gather(Item* item, std::vector<Item*>& items) {
  items.push_back(item);
  for (int i = 0; i < item->childCount(); ++i) gather(item->child(i), items);
}

std::vector<Item*> itemsOf(QWidget* window) {
  std::vector<Item*> items;
  gather(QAccessible::queryAccessibleInterface(window), items);
  // The first item is the window itself, whose title must not be taken for a text or a control in
  // it.
  items.erase(items.begin());
  return items;
}

// The placeholder counts only for a QLineEdit; other items go by their accessible name alone.
bool isCalled(Item* item, const QString& name) {
  const auto* field = qobject_cast<QLineEdit*>(item->object());
  return item->text(QAccessible::Name) == name || (field && field->placeholderText() == name);
}

bool isControl(Item* item) {
  switch (item->role()) {
    case QAccessible::Button:
    case QAccessible::ButtonMenu:
    case QAccessible::CheckBox:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::List:
    case QAccessible::RadioButton: return true;
    default: return false;
  }
}

/// How many steps lead up from `from` to something that holds `other` too.
int distance(Item* from, Item* other) {
  // With a button and a text in the same row, the button does not hold the text but the row does,
  // so the result is 1. If the text is in the next row of the same card, it takes one step more,
  // to the card. An item that holds the other, or is it, gives 0.
  int steps = 0;
  auto* inner = qobject_cast<QWidget*>(other->object());
  for (auto* outer = qobject_cast<QWidget*>(from->object()); outer && !outer->isAncestorOf(inner); ++steps) {
    outer = outer->parentWidget();
  }
  return steps;
}

Result<Item*> findControl(QWidget* window, const QString& name, const QString& near) {
  const std::vector<Item*> items = itemsOf(window);
  std::vector<Item*> found;
  std::ranges::copy_if(items, std::back_inserter(found),
                       [&](Item* item) { return isControl(item) && isCalled(item, name); });
  if (found.empty()) return fail("no control is called \"{}\"", name.toStdString());
  // Without a text to go by, the first match in reading order wins.
  if (near.isEmpty()) return found.front();

  std::optional<std::pair<int, Item*>> nearest;
  // Compares each match with each item whose name contains `near`. The comparison is strict, so of
  // two equally close controls the earlier pair stays.
  for (Item* mark : items) {
    if (!mark->text(QAccessible::Name).contains(near)) continue;
    for (Item* candidate : found) {
      const int steps = distance(candidate, mark);
      if (!nearest || steps < nearest->first) nearest = {steps, candidate};
    }
  }
  if (!nearest) return fail("no text contains \"{}\"", near.toStdString());
  return nearest->second;
}

/// The node that is the control, or the one around Qt's editor.
Node& nodeOf(Item* item) {
  // A field's accessible object is Qt's editor, which is no Node; its parent is the frame that
  // holds it.
  auto* node = dynamic_cast<Node*>(item->object());
  return node ? *node : *static_cast<Node*>(item->object()->parent());
}

Result<> choose(QMenu& menu, const QString& title) {
  for (QAction* action : menu.actions()) {
    if (action->text() != verbatimMenuTitle(title)) continue;
    menu.setActiveAction(action);
    // Return triggers the action that was just made active, so the menu closes and reacts as it
    // does for a keyboard user.
    QTest::keyClick(&menu, Qt::Key_Return);
    return {};
  }
  return fail("the menu has no item \"{}\"", title.toStdString());
}

}  // namespace

Result<QWidget*> User::window() const {
  // Events come first, since they may change values that reactions then follow. The window is
  // asked for last because either step may close it.
  QApplication::processEvents();
  finishReactions();
  QWidget* window = window_();
  if (!window) return fail("the window is closed");
  return window;
}

QStringList User::texts() const {
  QStringList texts;
  const auto shown = window();
  // A closed window shows no texts, so `sees` is then false rather than an error.
  if (!shown) return texts;
  for (Item* item : itemsOf(*shown)) {
    if (item->role() == QAccessible::StaticText) texts.append(item->text(QAccessible::Name));
  }
  return texts;
}

bool User::sees(const QString& part) const { return !texts().filter(part).empty(); }

Result<ControlState> User::control(const QString& name, const QString& near) const {
  QWidget* shown = KLV_TRY(window());
  Item* item = KLV_TRY(findControl(shown, name, near));
  // Focus is compared with the item's own object, not with its node, because in a field the editor
  // holds the focus and not the frame.
  return ControlState{nodeOf(item).isActive(), item->state().checked != 0,
                      shown->focusWidget() == item->object(), item->text(QAccessible::Value)};
}

Result<> User::click(const QString& name, const QString& near) const {
  QWidget* shown = KLV_TRY(window());
  // An open menu takes the click, and `near` is ignored for it.
  if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) return choose(*menu, name);
  Node& node = nodeOf(KLV_TRY(findControl(shown, name, near)));
  if (!node.isActive()) return fail("\"{}\" is disabled", name.toStdString());
  // Scrolling moves the node, so this has to come before its centre is mapped to the window.
  node.reveal();
  const QPoint point = node.mapTo(shown, node.rect().center());
  // The widget at that point must be the node or lie inside it. Something that covers it, or a
  // point outside the window, fails here instead of clicking the wrong thing.
  if (!node.isAncestorOf(shown->childAt(point))) return fail("\"{}\" is out of reach", name.toStdString());
  QTest::mouseClick(shown->windowHandle(), Qt::LeftButton, {}, point);
  return {};
}

Result<> User::type(const QString& name, const QString& text, const QString& near) const {
  KLV_TRY(click(name, near));
  KLV_TRY(press("Ctrl+A"));
  KLV_TRY(press("Backspace"));
  // The whole text goes in as one key event without a key code, so characters that no key stands
  // for can be typed too. An empty text leaves the field cleared.
  QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, text);
  if (!text.isEmpty()) QApplication::sendEvent(KLV_TRY(window())->focusWidget(), &typed);
  return {};
}

Result<> User::press(const QString& keys) const {
  QWidget* shown = KLV_TRY(window());
  // Only the first combination of a sequence is pressed.
  const QKeyCombination combination = QKeySequence(keys)[0];
  QTest::keyClick(shown->focusWidget() ? shown->focusWidget() : shown, combination.key(),
                  combination.keyboardModifiers());
  return {};
}

Result<> User::capture(const QString& path) const {
  // QPixmap chooses the format by the file's suffix, so the path has to end in .png to give a PNG.
  if (!KLV_TRY(window())->grab().save(path)) return fail("cannot write {}", path.toStdString());
  return {};
}

}  // namespace klv::kit
