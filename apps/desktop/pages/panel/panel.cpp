/*
 * Shows one page at a time and moves between them by setting a shared page state. Links on the
 * pages, a link or share code that arrives at the hub, and the tunnel's openBypassPage signal all
 * end in that same state.
 */
#include "apps/desktop/pages/panel/panel.h"

#include "apps/desktop/pages/location/location_pages.h"
#include "apps/desktop/pages/panel/panel_pages.h"

namespace klv::app {
namespace {

// Copied into every closure that navigates, so it relies on copies of a State sharing one value.
struct Navigation {
  State<PanelPage> page;
  /// Where the location check goes back to.
  State<PanelPage> locationOrigin{PanelPage::settings};

  Action to(PanelPage next) const {
    return [*this, next] { page.set(next); };
  }

  PanelLinks linksFrom(PanelPage origin) const {
    const auto toLocation = [*this, origin] {
      // Set before the page, since shownPage reads the origin when it builds the location page.
      locationOrigin.set(origin);
      page.set(PanelPage::location);
    };
    return {to(PanelPage::home), to(PanelPage::settings), toLocation, to(PanelPage::network)};
  }

  /// For a link or a code that was opened from outside, which the network's pages take up.
  Action toNetworkFor(Condition waiting) const {
    return [*this, waiting] {
      // Clearing the pending value is a change too, and must not move the panel.
      if (waiting()) page.set(PanelPage::network);
    };
  }
};

/// Changes with the selection, and when another store takes the place of the one that is shown.
QString networkIdentity(const NetworkHub& hub) {
  const std::optional<NetworkHub::Selection>& chosen = hub.selection.value();
  // A selection without a network ID counts as "add", and no selection leaves that part empty.
  return QStringLiteral("%1 %2")
      .arg(reinterpret_cast<quintptr>(hub.selected().get()))
      .arg(chosen ? chosen->networkID.value_or("add") : QString());
}

View shownPage(const Environment& env, const Navigation& go, const std::vector<NetRoute>& netStart) {
  switch (go.page()) {
    case PanelPage::home: return homePage(env, go.linksFrom(PanelPage::home));
    case PanelPage::settings: return settingsPage(env, go.linksFrom(PanelPage::settings));
    case PanelPage::bypass: return bypassPage(env, go.to(PanelPage::settings));
    case PanelPage::location: return locationCheckPage(env, go.to(go.locationOrigin()));
    case PanelPage::network: break;
  }
  // A new identity builds the network's pages again, with netStart open once more.
  return rebuiltFor([env] { return networkIdentity(env.hub); },
                    [=] { return networkRoot(env, env.hub.selected(), go.to(PanelPage::home), netStart); });
}

}  // namespace

View panel(const Environment& env, PanelPage first, std::vector<NetRoute> netStart) {
  return [=] {
    // Made inside the returned closure, so each panel built from it has its own state and starts
    // at `first`.
    const Navigation go{.page = State(first)};
    return transition([go] { return QString::number(std::to_underlying(go.page())); },
                      [=] { return shownPage(env, go, netStart); },
                      [go] { return go.page() == PanelPage::home ? Edge::leading : Edge::trailing; })
        .width(panelWidth)
        .onChange(env.hub.pendingLink, go.toNetworkFor(env.hub.pendingLink))
        .onChange(env.hub.pendingShare, go.toNetworkFor(env.hub.pendingShare))
        .keeping(
            std::make_shared<QPropertyNotifier>(env.tunnel.openBypassPage.listen(go.to(PanelPage::bypass))));
  };
}

}  // namespace klv::app
