#pragma once

#include <QSystemTrayIcon>

#include "apps/desktop/shell/status_menu.h"

namespace klv::app {

/// The mark in the desktop's tray, where there is one, with the status menu.
class TrayIcon {
 public:
  TrayIcon(const Environment& env, WindowRouter& router);

  QMenu& menu() { return menu_.menu(); }

 private:
  StatusMenu menu_;
  QSystemTrayIcon icon_;
  Subscription look_;
};

/// For the task bar and the window switcher.
QIcon windowIcon();

}  // namespace klv::app
