/*
 * Lays out the settings as one form, from the connection choices down to the version and the Quit
 * button. The rows read the controller and the hub through closures, so they follow later changes
 * without the page being built again. Most links come in through PanelLinks; the row for apps
 * outside the VPN posts openBypassPage instead, which the panel listens to.
 */
#include "apps/desktop/pages/common/formats.h"
#include "apps/desktop/pages/location/location_pages.h"
#include "apps/desktop/pages/panel/panel_pages.h"
#include "apps/desktop/pages/settings/app_language.h"
#include "apps/desktop/pages/settings/diagnostic_report.h"
#include "apps/desktop/pages/settings/setting_bindings.h"
#include "apps/desktop/pages/settings/settings_tabs.h"

namespace klv::app {
namespace {

// The setting is held by reference and read when the explanation is evaluated, so the text follows
// the choice. The property must outlive the view.
template <class Setting>
View choiceSection(const QString& title, Choices choices, const QProperty<Setting>& setting) {
  return section(title, {explainedChoice(std::move(choices), [&] { return explanation(setting.value()); })});
}

// Names the apps but only counts the rules: Mail with two rules gives "Mail, 2 servers". A count
// of zero is left out, and with neither apps nor rules the fallback sentence appears.
QString directDetail(const TunnelController& tunnel) {
  QStringList direct;
  for (const DirectApp& app : tunnel.directApps.value()) direct.append(tunnel.displayName(app));
  if (const size_t rules = tunnel.bypass.value().size()) direct.append(tr("%@ servers", rules));
  return ifEmpty(direct.join(", "), tr("None: everything goes through the VPN"));
}

View openButton(Action action) {
  return button(tr("Open…"), std::move(action), {.size = ControlSize::small});
}

View networkRow(const NetworkHub& hub, Action openNetwork) {
  // The spelled-out return type keeps this a reference; plain deduction would copy the whole
  // summary on every call. The hub is asked each time, so the row follows the selected network.
  const auto summary = [&]() -> const std::optional<NetSummary>& { return hub.selected()->summary.value(); };
  const auto counts = [=] {
    // Has to come first, as the counts below read the summary without a check.
    if (!summary()) return tr("Create one, or join with an invite link.");
    return dotted({tr("%@ people", summary()->users.size()), tr("%@ servers", summary()->nodes.size())});
  };
  return settingRow(
      "person.2", [=] { return summary() ? summary()->name : tr("No network yet"); }, counts,
      openButton(std::move(openNetwork)));
}

View permissionRow(TunnelController& tunnel) {
  // Compares only the kind of the state; its wording comes from extensionText.
  const auto is = [&](ExtensionState::Kind kind) { return tunnel.extensionState.value().kind == kind; };
  const auto dotColor = [=] {
    return is(ExtensionState::failed)          ? Color::red
           : is(ExtensionState::needsApproval) ? klvAmber
                                               : Color::secondary;
  };
  // The row is there for every state but active. A failure is red, a missing approval amber, and
  // the rest have the secondary color.
  return when([=] { return !is(ExtensionState::active); },
              settingRow(
                  "puzzlepiece.extension", tr("System permission"),
                  [&] { return extensionText(tunnel.extensionState); },
                  openButton([&] { tunnel.openExtensionSettings(); }), dotColor));
}

View footer(const Environment& env) {
  return row({text(tr("Kalvoren %@", DiagnosticReport::release())).font(Font::caption).secondary(), spacer(),
              button(tr("Quit"), env.quit, {.size = ControlSize::small})})
      .padding(4, 0, 0, 0);
}

}  // namespace

View settingsPage(const Environment& env, const PanelLinks& open) {
  // Closures that capture this by reference refer to the controller itself, not to the local name,
  // so they stay valid after the function returns.
  TunnelController& tunnel = env.tunnel;
  return column({
      netHeader(tr("Settings"), open.home),
      form({
          choiceSection(tr("If the VPN drops"), killSwitchChoices(tunnel), tunnel.killSwitch),
          choiceSection(tr("Connection mode"), transportChoices(tunnel), tunnel.transport),
          section({navRow(
              "arrow.uturn.right", tr("Apps outside the VPN"), [&] { return directDetail(tunnel); },
              [&] { tunnel.openBypassPage.post(); })}),
          restartNote(tunnel),
          when(tunnel.updatePending,
               sideNote("arrow.down.circle", tr("An update installs when you turn Kalvoren off."))),
          when([&] { return !tunnel.locationSignals.value().empty(); },
               section(tr("Privacy"), {locationCheckRow(env, open.location)})),
          section(tr("Network"), {networkRow(env.hub, open.network), permissionRow(tunnel)}),
          desktopSection(env.desktop),
          section(tr("Language"), {segmented(languageChoices(env)).fill().accessibleName(tr("Language"))}),
          footer(env),
      }),
  });
}

}  // namespace klv::app
