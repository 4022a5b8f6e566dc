/*
 * Builds the General tab from the shared desktop section and a language picker, whose choice is
 * applied by a relaunch of the app.
 */
#include "apps/desktop/pages/settings/app_language.h"
#include "apps/desktop/pages/settings/setting_bindings.h"
#include "apps/desktop/pages/settings/settings_tabs.h"

namespace klv::app {

View generalSettings(const Environment& env) {
  return form({
                  desktopSection(env.desktop),
                  section({labeled(tr("Language"), popUp(languageChoices(env)))})
                      .footer(tr("Kalvoren restarts to switch the language. The VPN keeps running.")),
              })
      .minHeight(300);
}

}  // namespace klv::app
