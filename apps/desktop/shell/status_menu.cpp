/*
 * Builds the tray menu once and then keeps it current through watches on the tunnel and the hub. A
 * title is a function of the model: when it changes, its watch sets the item's text, and an empty
 * one hides the item. The network submenu is the exception, as its items are made afresh when the
 * list changes. Actions call the tunnel, a store, the router or the environment and leave it to
 * the watches to show the result. The tunnel, hub and router must outlive the menu.
 */
#include "apps/desktop/shell/status_menu.h"

#include "apps/desktop/pages/common/formats.h"
#include "apps/desktop/pages/common/status_text.h"

namespace klv::app {
namespace {

/// A menu does not wrap, and a failure can be long.
constexpr int longestTitle = 90;

QString itemTitle(const QString& text) {
  // A text of 90 characters stays whole, and one of 91 becomes its first 89 and an ellipsis. The
  // cut comes before the escaping, so it cannot split a doubled ampersand.
  return verbatimMenuTitle(text.size() > longestTitle ? text.first(longestTitle - 1) + u'…' : text);
}

QString stateLine(const TunnelController& tunnel) {
  if (needsSetup(tunnel)) return tr("Kalvoren: not set up yet");
  // Tested before the status, because a tunnel can count as connected while its server is silent,
  // and must not then be called protected.
  if (tunnel.nodeSilent) return tr("Kalvoren: server not responding");
  switch (tunnel.status) {
    case TunnelStatus::connecting: return tr("Kalvoren: connecting…");
    case TunnelStatus::connected: return tr("Kalvoren: protected");
    case TunnelStatus::reasserting: return tr("Kalvoren: reconnecting…");
    case TunnelStatus::disconnecting: return tr("Kalvoren: turning off…");
    default: return tr("Kalvoren: off");
  }
}

QString placeLine(const TunnelController& tunnel) {
  if (needsSetup(tunnel)) return {};
  // This relies on needsSetup being true whenever there is no summary.
  const ConfigSummary& summary = *tunnel.summary.value();
  const std::optional<double> latency = tunnel.latency;
  return dotted({placeText(summary), summary.nodeName,
                 tunnel.isConnected() && latency ? milliseconds(*latency) : QString()});
}

QString locationTitle(const TunnelController& tunnel) {
  const size_t problems = tunnel.locationSettingProblems().size();
  return problems == 0 ? tr("Location Check…") : tr("Location Check: %@ issues…", problems);
}

Text onlyIf(Condition condition, const QString& title) {
  // Condition and title are copied into the function, which is called long after the constructor
  // has returned.
  return [=] { return condition() ? title : QString(); };
}

/// Qt ticks an item when it is chosen. Ours show only what the model says.
void onChosen(QAction& item, const Action& action) {
  QObject::connect(&item, &QAction::triggered, [&item, action](bool checked) {
    // Qt has flipped the tick before it sends this signal, so the opposite of checked is the
    // earlier state: an unticked item arrives with true and is set back to false. The item's watch
    // ticks it once the model agrees.
    if (item.isCheckable()) item.setChecked(!checked);
    action();
  });
}

struct NetworkItem {
  NetworkHub::Store store;
  QString name;
  bool carries;

  // The comparison includes the name and the carrier, so a rename or a change of carrier counts as
  // a new list.
  bool operator==(const NetworkItem&) const = default;
};

std::vector<NetworkItem> networksWithServers(const NetworkHub& hub) {
  std::vector<NetworkItem> items;
  for (const NetworkHub::Store& store : hub.networks.value()) {
    if (store->hasNodes()) items.push_back({store, store->summary.value()->name, store->tunnelUsesNetwork()});
  }
  return items;
}

}  // namespace

StatusMenu::StatusMenu(const Environment& env, WindowRouter& router) {
  TunnelController& tunnel = env.tunnel;
  const auto opening = [&router](WindowSection section) {
    // The section is copied, since the parameter is gone by the time the item is chosen.
    return [&router, section] { router.open(section); };
  };

  add([&] { return stateLine(tunnel); });
  add([&] { return placeLine(tunnel); });
  add(onlyIf([&] { return needsSetup(tunnel); }, tr("Set Up Kalvoren…")), opening(WindowSection::status));
  addSwitch(tunnel);
  add(onlyIf(tunnel.pending, tr("Switch to the New Network Now")), [&] { tunnel.switchToPending(); });
  // Held back while a switch is pending, so the two items are not offered together.
  add(onlyIf([&] { return !tunnel.pending.value() && tunnel.killSwitchModeOutdated(); },
             tr("Reconnect to Apply Changes")),
      [&] { tunnel.reconnectNow(); });
  add([&] { return tunnel.lastError.value() ? "⚠︎ " + *tunnel.lastError.value() : QString(); },
      opening(WindowSection::status));
  addNetworkChoice(env.hub);
  menu_.addSeparator();
  add([&] { return locationTitle(tunnel); }, opening(WindowSection::location));
  add(tr("Activity…"), opening(WindowSection::activity));
  menu_.addSeparator();
  add(tr("Open Kalvoren…"), opening(WindowSection::status)).setShortcut({"Ctrl+O"});
  add(tr("Settings…"), env.openSettings).setShortcut({"Ctrl+,"});
  menu_.addSeparator();
  add(tr("Quit Kalvoren"), env.quit).setShortcut({"Ctrl+Q"});
}

QAction& StatusMenu::add(const Text& title, const Action& action) {
  QAction& item = *menu_.addAction(QString());
  // An empty action makes the item a disabled line. addSwitch puts its own watch over this.
  item.setEnabled(static_cast<bool>(action));
  onChosen(item, action);
  watches_.push_back(watch(title, [&item](const QString& now) {
    item.setText(itemTitle(now));
    item.setVisible(!now.isEmpty());
  }));
  return item;
}

void StatusMenu::addSwitch(TunnelController& tunnel) {
  // Stays visible while the tunnel is on even if setup is needed, or there would be no switch to
  // turn it off with.
  QAction& item =
      add(onlyIf([&] { return !needsSetup(tunnel) || tunnel.isOn(); }, tr("VPN")), [&] { tunnel.toggle(); });
  item.setCheckable(true);
  item.setShortcut({"Ctrl+T"});
  watches_.push_back(watch<bool>([&] { return tunnel.isOn(); }, [&item](bool on) { item.setChecked(on); }));
  watches_.push_back(
      watch<bool>([&] { return canSwitch(tunnel); }, [&item](bool can) { item.setEnabled(can); }));
  // Serves the locked-out state, where the switch may be disabled. It calls disconnect and not
  // toggle, as the tunnel may already count as off.
  add(onlyIf([&] { return isLockedOut(tunnel); }, tr("Turn VPN Off")), [&] { tunnel.disconnect(); });
}

void StatusMenu::addNetworkChoice(const NetworkHub& hub) {
  QMenu& submenu = *menu_.addMenu(tr("Network for the Internet"));
  const auto refill = [&submenu](const std::vector<NetworkItem>& networks) {
    // With fewer than two networks there is nothing to choose.
    submenu.menuAction()->setVisible(networks.size() >= 2);
    // Clearing deletes the old actions, so no pointer to one may be kept from one filling to the
    // next.
    submenu.clear();
    for (const NetworkItem& network : networks) {
      QAction& item = *submenu.addAction(itemTitle(network.name));
      item.setCheckable(true);
      item.setChecked(network.carries);
      // The copy keeps the store alive for the item. Its carries flag is that of the last filling,
      // which is renewed when the carrier changes.
      onChosen(item, [network] {
        if (!network.carries) network.store->useForTunnel();
      });
    }
  };
  watches_.push_back(watch<std::vector<NetworkItem>>([&hub] { return networksWithServers(hub); }, refill));
}

}  // namespace klv::app
