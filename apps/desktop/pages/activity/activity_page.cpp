/*
 * Builds the activity page from speed totals, a row per app and a legend of the labels in use. The
 * sections read the monitor's apps through lambdas and live values, so a new sample reaches them
 * while the page stays in place. Which rows are open is kept apart from the samples, as a set of
 * app ids. The whole form is wrapped in a step that starts the monitor when the page appears,
 * hands it facts from the tunnel, and stops it when the page goes.
 */
#include "apps/desktop/pages/activity/activity_page.h"

#include "apps/desktop/model/activity/activity_monitor.h"
#include "apps/desktop/pages/activity/activity_label.h"
#include "apps/desktop/pages/activity/app_rows.h"

namespace klv::app {
namespace {

/// The speed of all the connections whose route `counts`.
View statTile(const ActivityMonitor& monitor, const QString& title, Color color,
              bool (*counts)(ActivityRoute)) {
  // Sums over connections, not apps, because one app can have traffic on both sides. An app with
  // one VPN and one direct connection adds to both tiles.
  const auto speeds = [&monitor, counts] {
    double in = 0, out = 0;
    for (const ActivityApp& app : monitor.apps.value()) {
      for (const ActivityConnection& connection : app.connections) {
        if (!counts(connection.route)) continue;
        in += connection.rateIn;
        out += connection.rateOut;
      }
    }
    return tr("↓ %@  ↑ %@", speed(in), speed(out));
  };
  return column({row({dot(color, 7), text(title)}, 5).font(Font::caption).secondary(),
                 text(speeds).font(Font::body.medium().digits())},
                1);
}

View totalsSection(const ActivityMonitor& monitor) {
  // The carrier is left out: the apps' VPN traffic travels inside it, so adding it would count the
  // same bytes twice.
  const auto isVpn = [](ActivityRoute route) { return route == ActivityRoute::vpn; };
  // Columns of one width keep the second tile still while the first one's figures change.
  return section({grid(2,
                       {statTile(monitor, tr("Through the VPN"), klvAccent, isVpn),
                        statTile(monitor, tr("Direct"), klvAmber, isDirect)},
                       24)
                      .padding(0, 2)})
      .footer(tr("Apps using the network right now, and whether their traffic goes through Kalvoren."));
}

View appEntry(const Environment& env, State<QSet<QString>> expanded, Live<ActivityApp> app) {
  // The id is looked up when the lambda runs, so a row stays open when a sample replaces the app's
  // data.
  const auto isOpen = [=] { return expanded->contains(app->id); };
  const auto toggle = [=] {
    expanded.edit([&](QSet<QString>& ids) {
      // QSet::remove returns true if the id was there, which closes the row. Otherwise the id is
      // added and the row opens.
      if (!ids.remove(app->id)) ids << app->id;
    });
  };
  // The connections are listed for apps without a route choice too.
  const View details = column(
      {when(app[&ActivityApp::canChooseRoute], appRouteChoice(env.tunnel, app)), connectionList(app)}, 12);
  return group({appActivityRow(env, app, isOpen, toggle), when(isOpen, details.fill().padding(36, 2, 0, 2))});
}

View appsSection(const Environment& env, State<QSet<QString>> expanded) {
  const ActivityMonitor& monitor = env.activity;
  const View nothing =
      when(monitor.measuring,
           row({spinner(), text(tr("Measuring… the first numbers appear in a few seconds."))}).secondary(),
           text(tr("Nothing measured yet.")).secondary());
  return section(tr("Apps"),
                 {
                     when([&monitor] { return monitor.apps.value().empty(); }, nothing),
                     each(monitor.apps, &ActivityApp::id, std::bind_front(appEntry, env, expanded)),
                 })
      .footer(label("info.circle", tr("Open an app to choose: through the VPN or direct.")));
}

View legendSection(const Environment& env) {
  // The legend holds a kind at most once, which lets `kind` serve as the key of its entries below.
  const auto labels = [env] { return ActivityLabel::legend(env.activity.apps.value(), env.tunnel); };
  const auto explained = [](Live<ActivityLabel> label) {
    return group({badge(label->title(), label->tint()), detail(label->explanation())});
  };
  return when([env] { return !env.activity.apps.value().empty(); },
              section(tr("What the labels mean"),
                      {glossary({each(labels, &ActivityLabel::kind, explained)}, 10).padding(0, 2)}));
}

/// Keeps the monitor sampling, and told of what it cannot see by itself, while `page` is on screen.
View sampling(const Environment& env, const View& page) {
  // There is no address while the tunnel is off, even if a summary is still set.
  const auto address = [&tunnel = env.tunnel] {
    return tunnel.isOn() && tunnel.summary.value() ? std::optional(tunnel.summary.value()->address)
                                                   : std::nullopt;
  };
  const auto bypasses = [&tunnel = env.tunnel] { return !tunnel.bypassValues().empty(); };
  const auto inform = [=, &monitor = env.activity] {
    monitor.tunnelAddress = address();
    monitor.hasBypassRules = bypasses();
  };
  // The facts go in first, so the monitor has them before it is told to start.
  const auto appear = [inform, &monitor = env.activity] {
    inform();
    monitor.appear();
  };
  return page.onAppear(appear)
      .onChange([=] { return address().value_or("") + (bypasses() ? "+" : ""); }, inform)
      .onDisappear([&monitor = env.activity] { monitor.disappear(); });
}

}  // namespace

View activityPage(const Environment& env, QSet<QString> expanded) {
  return sampling(env, form({
                           totalsSection(env.activity),
                           appsSection(env, State(std::move(expanded))),
                           legendSection(env),
                       }));
}

}  // namespace klv::app
