/*
 * Builds a popup menu on the heap from a list of items, rewriting each title so that Qt shows it
 * literally, and returns while the menu is still open.
 */
#include "apps/desktop/kit/menu.h"

#include <QMenu>

#include "apps/desktop/kit/symbols.h"

namespace klv::kit {

void showMenu(QWidget& owner, const QPoint& at, const MenuItems& items) {
  auto* menu = new QMenu(&owner);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setStyleSheet(
      "QMenu { background: palette(base); border: 1px solid rgba(128, 132, 144, 90); padding: 5px; "
      "menu-scrollable: 1 }"
      "QMenu::item { padding: 6px 24px 6px 10px; border-radius: 5px }"
      "QMenu::item:selected { background: rgba(128, 132, 144, 45); color: palette(text) }"
      "QMenu::icon { left: 6px }"
      "QMenu::separator { height: 1px; margin: 5px 8px; background: rgba(128, 132, 144, 60) }");
  for (const MenuItem& item : items) {
    QAction* entry = menu->addAction(verbatimMenuTitle(item.title));
    entry->setSeparator(item.title.isEmpty());
    if (!item.symbol.isEmpty()) {
      entry->setIcon(symbolPixmap(item.symbol, 14, owner.devicePixelRatio(), Color::primary));
    }
    // The connection holds its own copy of the action, so `items` may go as soon as the call
    // returns.
    QObject::connect(entry, &QAction::triggered, item.action);
  }
  menu->popup(at);
}

// "R&D", a tab and "notes" become "R&&D notes", which the menu draws as "R&D notes".
QString verbatimMenuTitle(QString text) {
  return text.replace(u'&', QStringLiteral("&&")).replace(u'\t', u' ').replace(u'\n', u' ');
}

}  // namespace klv::kit
