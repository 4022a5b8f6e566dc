#pragma once

#include <QMenu>

#include "apps/desktop/pages/common/environment.h"
#include "apps/desktop/shell/window_router.h"

namespace klv::app {

/// The tray icon's menu. Its items change in place, so it can stay open while the state changes.
class StatusMenu {
 public:
  StatusMenu(const Environment& env, WindowRouter& router);

  QMenu& menu() { return menu_; }

 private:
  /// An item without a title is hidden, and one without an action is a line of text.
  QAction& add(const Text& title, const Action& action = {});
  void addSwitch(TunnelController& tunnel);
  void addNetworkChoice(const NetworkHub& hub);

  QMenu menu_;
  std::vector<Subscription> watches_;
};

}  // namespace klv::app
