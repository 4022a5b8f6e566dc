/*
 * Gives each fix its translated label, with an ellipsis on those that open a page instead of
 * acting at once.
 */
#include "apps/desktop/model/tunnel/location_signal.h"

#include "apps/desktop/support/localization.h"

namespace klv::app {

QString SignalFix::label() const {
  switch (kind) {
    case setTimeZone: return tr("Fix");
    case killSwitchAlways: return tr("Use Always");
    case openLanguageRegion:
    case openLocationPrivacy: return tr("Open…");
    case openGoogleCountry: return tr("Check…");
    case openBypass: return tr("Review…");
  }
  // The switch has no default, so a new kind needs its own case: reaching this line is undefined
  // behaviour.
  std::unreachable();
}

}  // namespace klv::app
