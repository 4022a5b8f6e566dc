/*
 * Lays out the main window as a sidebar beside a toolbar and one page, all driven by the
 * WindowRouter. The router's section picks the page, which is built again when pageIdentity gives
 * another string. The toolbar reads the router's path as well, so a pushed page changes the back
 * button and the title while the identity stays the same. The views hold the router by reference,
 * so it must outlive them.
 */
#include "apps/desktop/shell/main_window.h"

#include "apps/desktop/pages/activity/activity_page.h"
#include "apps/desktop/pages/location/location_pages.h"
#include "apps/desktop/pages/status/status_page.h"
#include "apps/desktop/shell/network_stack.h"
#include "apps/desktop/shell/sidebar.h"

namespace klv::app {
namespace {

View page(const Environment& env, WindowRouter& router) {
  switch (router.section.value().kind) {
    case WindowSection::activity: return activityPage(env);
    case WindowSection::status:
      return statusPage(env, {.openLocation = [&] { router.show(WindowSection::location); },
                              .openNetwork = [&](const NetworkStore& store) { router.showNetwork(store); }});
    case WindowSection::location: return locationCheckPage(env);
    case WindowSection::network:
    case WindowSection::addNetwork: break;
  }
  // Both network kinds end here. The store can be null, when the hub no longer has the network,
  // and then the page is empty.
  return router.store() ? networkStack(env, router) : View();
}

/// Changes with the section, and when another store takes the place of the one that it shows.
QString pageIdentity(const WindowRouter& router) {
  const WindowSection& section = router.section.value();
  // The address tells apart two networks shown at the same root, as their ids are not in the
  // string.
  return QStringLiteral("%1 %2 %3")
      .arg(section.kind)
      .arg(reinterpret_cast<quintptr>(router.store().get()))
      .arg(section.root.text());
}

QString pageTitle(const WindowRouter& router) {
  switch (router.section.value().kind) {
    case WindowSection::status: return tr("Status");
    case WindowSection::activity: return tr("Activity");
    case WindowSection::location: return tr("Location check");
    default: return router.store() ? stackTitle(router, *router.store()) : QString();
  }
}

View toolbar(const Environment& env, WindowRouter& router) {
  const View back = iconButton("chevron.left", tr("Back"), [&] { router.back(); });
  return row({when([&] { return !router.path.value().empty(); }, back),
              text([&] { return pageTitle(router); }).lines(1).font(Font::headline).padding(6, 0, 0, 0),
              spacer(16), vpnToolbar(env.tunnel)},
             0)
      .padding(18, 0)
      .height(52);
}

}  // namespace

View mainWindow(Environment env, WindowRouter& router) {
  // env is a copy, so the flag stays out of the caller's Environment.
  env.inMainWindow = true;
  const View content = rebuiltFor([&] { return pageIdentity(router); },
                                  [env, &router] { return column({page(env, router)}); });
  // Closing the window resets the router to Status and empties its path, so the next opening does
  // not return to an old page.
  return row({sidebar(env, router), divider(), column({toolbar(env, router), divider(), topmost({content})})},
             0)
      .onDisappear([&] { router.show(WindowSection::status); });
}

}  // namespace klv::app
