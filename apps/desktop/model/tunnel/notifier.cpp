/*
 * Keeps the user's switch in the preferences and reads it again at each post, so a change applies
 * at once to every notifier on the same desktop.
 */
#include "apps/desktop/model/tunnel/notifier.h"

#include "apps/desktop/model/tunnel/app_log.h"
#include "platform/desktop/notification_center.h"
#include "platform/desktop/preferences.h"

namespace klv::app {

constexpr const char* enabledKey = "notifications";

// Notifications are on until a choice has been stored.
bool Notifier::enabled() const { return desktop_.preferences->value(enabledKey).toBool(true); }

void Notifier::setEnabled(bool enabled) const {
  logFailure("notifications", desktop_.preferences->set(enabledKey, enabled));
}

void Notifier::post(const QString& identifier, const QString& title, const QString& body) const {
  if (enabled()) desktop_.notifications->post(identifier, title, body);
}

// The switch is not asked, so a notification posted before it was turned off can still be taken
// away.
void Notifier::remove(const QString& identifier) const { desktop_.notifications->remove(identifier); }

}  // namespace klv::app
