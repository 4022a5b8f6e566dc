/*
 * Builds the tab that lists what goes around the VPN: apps, each with a way back, and servers,
 * with a field to add more. The rows follow the controller's two lists, and their buttons change
 * those lists through it. Apps are only removed here. Servers are both added and removed, by way
 * of `RuleEntry` and `removeRule`.
 */
#include "apps/desktop/pages/common/app_icon.h"
#include "apps/desktop/pages/settings/setting_bindings.h"
#include "apps/desktop/pages/settings/settings_tabs.h"

namespace klv::app {
namespace {

// The name and the warning are read live, while the icon gets the path and name as they are when
// the row is built. The callbacks copy `app`, a parameter that is gone once the row is returned,
// and refer to the controller, which stays.
View appRow(const Environment& env, Live<DirectApp> app) {
  TunnelController& tunnel = env.tunnel;
  const View lines = column({
      text([&tunnel, app] { return tunnel.displayName(app()); }),
      when(app[&DirectApp::revealsToGoogle], detail(tr("Reveals your location")).color(Color::red)),
  });
  return labeled(
      row({appIcon(env.desktop, app->path, app->name, 24), lines}, 10),
      button(tr("Back to VPN"), [&tunnel, app] { tunnel.setDirect(app->path, app->name, false); }));
}

// The rule is removed by its id, so the button doesn't depend on the row's position in the list.
View ruleRow(TunnelController& tunnel, Live<BypassRule> rule) {
  return labeled(rule[&BypassRule::value],
                 button(tr("Remove"), [&tunnel, rule] { removeRule(tunnel, rule->id); }));
}

}  // namespace

View directAppsSettings(const Environment& env) {
  TunnelController& tunnel = env.tunnel;
  // The field and the message below it must come from the same entry: `add`, run from the field,
  // sets the `invalid` that `complaint` watches. The entry itself may go when this function
  // returns, because copies of a `State` share one value.
  const RuleEntry entry;
  return form({
                  section(tr("Apps outside the VPN"),
                          {
                              when([&] { return tunnel.directApps.value().empty(); },
                                   text(tr("None: every app goes through the VPN.")).secondary()),
                              each(tunnel.directApps, &DirectApp::path,
                                   [env](Live<DirectApp> app) { return appRow(env, app); }),
                          })
                      .footer(tr("Choose apps in Activity. They show your real IP to their servers; other "
                                 "apps that use the same servers go direct too.")),
                  section(tr("Servers outside the VPN"),
                          {
                              each(
                                  tunnel.bypass, [](const BypassRule& rule) { return rule.id.toString(); },
                                  [&](Live<BypassRule> rule) { return ruleRow(tunnel, rule); }),
                              labeled(tr("Server"), entry.field(tunnel).width(300)),
                              entry.complaint(),
                          }),
              })
      .height(420);
}

}  // namespace klv::app
