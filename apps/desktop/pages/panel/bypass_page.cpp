/*
 * Shows the apps and servers that go around the VPN and lets the user remove them or add a server.
 * Both lists are live views of the tunnel controller, and the buttons change the controller
 * instead of the rows, so a row goes when its entry does. The page can stand in the main window or
 * in the panel, where it needs a header with a way back.
 */
#include "apps/desktop/pages/common/app_icon.h"
#include "apps/desktop/pages/panel/panel_pages.h"
#include "apps/desktop/pages/settings/setting_bindings.h"

namespace klv::app {
namespace {

/// A name, and a warning beside it or under it.
View flagged(Text name, Condition reveals) {
  return flow({text(std::move(name)).lines(1),
               when(std::move(reveals), badge(tr("Reveals your location"), Color::red))},
              6, 3)
      .fill();
}

// Removing the row means switching the app's direct mode off, by path and name. The server count
// is the number of addresses recorded for the app, since those are what bypasses the VPN.
View appRow(const Environment& env, Live<DirectApp> app) {
  TunnelController& tunnel = env.tunnel;
  return row({
      appIcon(env.desktop, app->path, app->name, 18),
      flagged([&tunnel, app] { return tunnel.displayName(app()); }, app[&DirectApp::revealsToGoogle]),
      text([app] { return tr("%@ servers", app->ips.size()); }).font(Font::caption).secondary().rigid(),
      iconButton("minus.circle", tr("Back through the VPN"),
                 [&tunnel, app] { tunnel.setDirect(app->path, app->name, false); }),
  });
}

// The row removes its rule by id and not by value, matching the key the list uses.
View ruleRow(TunnelController& tunnel, Live<BypassRule> rule) {
  return row({flagged(rule[&BypassRule::value], rule[&BypassRule::revealsToGoogle]),
              iconButton("minus.circle", tr("Remove"), [&tunnel, rule] { removeRule(tunnel, rule->id); })});
}

// The field, the complaint and the button work on one RuleEntry. Input of blanks alone keeps Add
// disabled; a complaint about other input has its place under the field.
View entryRow(TunnelController& tunnel) {
  const RuleEntry entry;
  const View add = button(tr("Add"), [&tunnel, entry] { entry.add(tunnel); }).enabled([entry] {
    return !entry.input().trimmed().isEmpty();
  });
  return column({entry.field(tunnel).accessibleName(tr("Server")), entry.complaint(), trailing({add})}, 8)
      .font(Font::callout);
}

}  // namespace

// In the main window the header is replaced by an empty view, so the back action is used only in
// the panel. Apps are keyed by path, because two apps can share a name, and rules by the text of
// their id. Each list has its own notice for when it is empty.
View bypassPage(const Environment& env, Action back) {
  TunnelController& tunnel = env.tunnel;
  return column({
      env.inMainWindow ? View() : netHeader(tr("Direct rules"), std::move(back)),
      form({
          detail(
              tr("These go straight to the internet over your normal connection — with your real IP — even "
                 "with the kill switch on. Everything else stays in the VPN. Choose apps in Activity."))
              .padding(4, 0),
          section(tr("Apps"), {when([&] { return tunnel.directApps.value().empty(); },
                                    detail(tr("None: every app goes through the VPN."))),
                               each(tunnel.directApps, &DirectApp::path,
                                    [env](Live<DirectApp> app) { return appRow(env, app); })}),
          section(tr("Servers"),
                  {when([&] { return tunnel.bypass.value().empty(); }, detail(tr("None."))),
                   each(
                       tunnel.bypass, [](const BypassRule& rule) { return rule.id.toString(); },
                       [&](Live<BypassRule> rule) { return ruleRow(tunnel, rule); }),
                   entryRow(tunnel)}),
          sideNote(
              "info.circle",
              tr("Linux lets a VPN skip traffic by address only, so Kalvoren sends the servers a direct app "
                 "connects to around the VPN. Other apps reaching the same servers go direct too.")),
          restartNote(tunnel),
      }),
  });
}

}  // namespace klv::app
