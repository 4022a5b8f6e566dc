/*
 * Builds the button that names the network on show and opens a menu of all networks in the hub.
 * Choosing an entry asks the hub to select that store, and the last entry asks it to show the page
 * for adding one.
 */
#include "apps/desktop/pages/panel/panel_pages.h"

namespace klv::app {
namespace {

// A store without a network has no summary, so the caller supplies the words to use instead.
QString nameOf(const NetworkStore& net, const QString& otherwise) {
  return net.hasNetwork() ? net.summary.value()->name : otherwise;
}

QString caption(const NetworkHub& hub, const NetworkStore& net) {
  const QString status =
      net.tunnelUsesNetwork() ? tr("Carries this computer's internet") : tr("Not used for the internet");
  const size_t count = hub.networks.value().size();
  // A lone network reads "Not used for the internet · add another"; with three the ending is "3
  // networks".
  return count < 2 ? tr("%@ · add another", status) : tr("%@ · %@ networks", status, count);
}

MenuItems items(NetworkHub& hub, const NetworkHub::Store& shown) {
  MenuItems all;
  for (const NetworkHub::Store& store : hub.networks.value()) {
    // Carrying the internet outranks being on show, so a network that does both gets the globe and
    // not the checkmark.
    const char* mark = store->tunnelUsesNetwork() ? "globe" : store == shown ? "checkmark" : "circle";
    all.push_back({nameOf(*store, tr("Network")), [&hub, store] { hub.select(*store); }, mark});
  }
  all.emplace_back();
  all.push_back({tr("Add a network…"), [&hub] { hub.showAdd(); }, "plus"});
  return all;
}

}  // namespace

View networkSwitcher(const Environment& env, NetworkHub::Store net) {
  NetworkHub& hub = env.hub;
  const View lines =
      column({text([net] { return nameOf(*net, tr("New network")); }).lines(1).font(Font::callout.semibold()),
              text([&hub, net] { return caption(hub, *net); }).font(Font::caption).secondary()},
             1);
  const View face = row({symbol("point.3.connected.trianglepath.dotted").color(klvAccent), lines.fill(),
                         chevron("chevron.up.chevron.down").secondary()},
                        10);
  // The menu is given as a function, so its entries and marks can be drawn from the hub's present
  // list.
  return menuButton(face, [&hub, net] { return items(hub, net); })
      .padding(14, 8)
      .background(Color::primary.opacity(0.05), cardRadius);
}

}  // namespace klv::app
