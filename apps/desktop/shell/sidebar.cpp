/*
 * Builds the main window's navigation column: fixed items for this computer, a group for each
 * network that has an id, and a footer for settings and quitting. An item carries a WindowSection,
 * hands it to the router when chosen, and is highlighted while the router's section equals it. The
 * network groups follow the hub's list, so joining or leaving a network changes the column without
 * building it anew.
 */
#include "apps/desktop/shell/sidebar.h"

#include "apps/desktop/pages/common/brand.h"

namespace klv::app {
namespace {

View face(const char* symbolName, Text title, Value<Color> tint) {
  return row({symbol(symbolName).color(std::move(tint)).width(20), text(std::move(title)).lines(1).fill()});
}

View item(WindowRouter& router, const char* symbolName, Text title, const WindowSection& section) {
  // The section is copied, as callers pass temporaries. The whole section is compared, so of a
  // network's items just the one with the present root is lit, and it stays lit while pages are
  // pushed, since these change the path and not the section.
  const auto chosen = [&router, section] { return router.section.value() == section; };
  return option(face(symbolName, std::move(title), [=] { return chosen() ? klvAccent : Color::secondary; }),
                chosen, [&router, section] { router.show(section); })
      .padding(8, 0)
      .height(30)
      .background([=] { return chosen() ? Color::primary.opacity(0.08) : Color{}; }, 7);
}

View header(Text title, View mark = {}) {
  return row({text(std::move(title)).lines(1).font(Font::caption.semibold()), std::move(mark)}, 4)
      .font(Font::caption)
      .secondary()
      .padding(10, 14, 8, 4);
}

View networkGroup(WindowRouter& router, const NetworkHub::Store& net) {
  // The id must be present here. The sidebar's list leaves out stores without one before it makes
  // a group.
  const QString id = *net->networkID.value();
  // The name is read through a function, so a rename reaches the header. Until the store has a
  // network, the summary is not touched and a general title stands in.
  return group({
      header([net] { return net->hasNetwork() ? net->summary.value()->name : tr("Network"); },
             when([net] { return net->tunnelUsesNetwork(); },
                  symbol("globe").color(klvAccent).help(tr("Carries this computer's internet")))),
      item(router, "point.3.connected.trianglepath.dotted", tr("Overview"), {id, NetRoute::overview}),
      item(router, "person.2", tr("People"), {id, NetRoute::people}),
      item(router, "envelope", tr("Invites"), {id, NetRoute::invites}),
      item(router, "server.rack", tr("Servers"), {id, NetRoute::nodes}),
      item(router, "globe", tr("Domains"), {id, NetRoute::domains}),
      item(router, "slider.horizontal.3", tr("Network settings"), {id, NetRoute::settings}),
  });
}

}  // namespace

View sidebar(const Environment& env, WindowRouter& router) {
  // The functions below run after this one has returned. They use hub and router, which are
  // references to longer-lived objects, and not the env parameter.
  const NetworkHub& hub = env.hub;
  const auto listed = [&] {
    auto stores = hub.networks.value();
    std::erase_if(stores, [](const NetworkHub::Store& store) { return !store->networkID.value(); });
    return stores;
  };
  // Groups are keyed by the store's address, which stays the same when its name or summary
  // changes. The last item's title looks at the unfiltered list, so a store still without an id
  // already turns "Set up" into "Add".
  const View sections = column(
      {
          header(tr("This computer")).padding(0, -10, 0, 0),
          item(router, "shield.lefthalf.filled", tr("Status"), WindowSection::status),
          item(router, "chart.bar.xaxis", tr("Activity"), WindowSection::activity),
          item(router, "location.slash", tr("Location check"), WindowSection::location),
          each(
              listed, [](const NetworkHub::Store& store) { return reinterpret_cast<quintptr>(store.get()); },
              [&](Live<NetworkHub::Store> store) { return networkGroup(router, store()); }),
          layers({}).height(10),
          item(
              router, "plus.circle",
              [&] { return hub.networks.value().empty() ? tr("Set up a network") : tr("Add a network"); },
              WindowSection::addNetwork),
      },
      1);
  // Many desktops have no tray, and so no other way to these two.
  const View footer = row({pressable(face("gearshape", tr("Settings…"), Color::secondary), env.openSettings)
                               .padding(8, 0)
                               .height(30),
                           iconButton("power", tr("Quit Kalvoren"), env.quit, 30)},
                          2);
  // The footer stays outside the choice group and the scroll area: its buttons are actions and not
  // sections, and they remain in reach however many networks are listed.
  return column({row({logo(), text(tr("Kalvoren")).font(Font::headline)}).padding(18, 0).height(52),
                 choiceGroup(scroll(sections.padding(10, 4))), footer.padding(10)})
      .width(220)
      .background(Color::sidebar);
}

}  // namespace klv::app
