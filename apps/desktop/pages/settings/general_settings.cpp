#include "apps/desktop/pages/settings/app_language.h"
#include "apps/desktop/pages/settings/setting_bindings.h"
#include "apps/desktop/pages/settings/settings_tabs.h"

namespace klv::app {

View generalSettings(const Environment& env) {
  return form(
             {
                 section({
                     labeled(tr("Open at login"), toggle(openAtLogin(env.desktop))),
                     labeled(
                         tr("Notifications"),
                         tr("When the VPN drops, the server stops answering, or someone joins your network."),
                         toggle(notifications(env.desktop))),
                 }),
                 section({labeled(tr("Language"), popUp(languageChoices(env)))})
                     .footer(tr("Kalvoren restarts to switch the language. The VPN keeps running.")),
             })
      .minHeight(300);
}

}  // namespace klv::app
