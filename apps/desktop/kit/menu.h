#pragma once

#include <vector>

#include "apps/desktop/kit/value.h"

class QPoint;
class QWidget;

namespace klv::kit {

/// One without a title is a divider.
struct MenuItem {
  QString title;
  Action action;
  QString symbol;
};

using MenuItems = std::vector<MenuItem>;

/// Opens a menu at a point on the screen. It keeps the items that it was opened with, and goes with `owner`.
void showMenu(QWidget& owner, const QPoint& at, const MenuItems& items);

/// The title of a menu item that shows `text` as it stands: Qt reads "&" and tabs as instructions.
QString verbatimMenuTitle(QString text);

}  // namespace klv::kit
