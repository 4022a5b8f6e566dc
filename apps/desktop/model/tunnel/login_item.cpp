/*
 * Passes the login switch on to the system's autostart, and keeps in the preferences only a mark
 * that the first setup has run.
 */
#include "apps/desktop/model/tunnel/login_item.h"

#include "apps/desktop/model/tunnel/app_log.h"
#include "platform/desktop/autostart.h"
#include "platform/desktop/preferences.h"

namespace klv::app {

bool LoginItem::isOn() const { return desktop_.autostart->enabled(); }

void LoginItem::set(bool on) const { logFailure("login item", desktop_.autostart->setEnabled(on)); }

void LoginItem::setUpOnce() const {
  constexpr const char* key = "loginItem.initialized";
  if (desktop_.preferences->value(key).toBool()) return;
  // The mark is set before the switch is tried, so a failed attempt is not repeated at later
  // launches.
  logFailure("login item", desktop_.preferences->set(key, true));
  if (!isOn()) set(true);
}

}  // namespace klv::app
