/*
 * Draws the pressable header of one app: its icon, name, route labels, a line of totals and the
 * current speeds. The texts read the live app, so they follow new samples, while the open state
 * and the toggle belong to the caller.
 */
#include "apps/desktop/pages/activity/activity_label.h"
#include "apps/desktop/pages/activity/app_rows.h"
#include "apps/desktop/pages/common/app_icon.h"
#include "apps/desktop/pages/common/formats.h"

namespace klv::app {
namespace {

constexpr int iconSide = 26;

View iconOf(const platform::Desktop& desktop, const ActivityApp& app) {
  // An app without a bundle path gets a symbol in a box of the same size, so the names stay lined
  // up.
  if (app.bundlePath) return appIcon(desktop, *app.bundlePath, app.name, iconSide);
  return layers({symbol(app.id == ActivityApp::tunnelID ? "lock.shield" : "gearshape.2")
                     .font(Font{18})
                     .secondary()})
      .size(iconSide);
}

View routePills(TunnelController& tunnel, Live<ActivityApp> app) {
  const auto pill = [](Live<ActivityLabel> label) {
    return badge(label[&ActivityLabel::title], label->tint()).help(label[&ActivityLabel::explanation]);
  };
  // The kind can serve as the key because an app's labels never repeat one: the travel, reason and
  // location labels come from separate kinds.
  return flow({each([&tunnel, app] { return ActivityLabel::of(app(), tunnel); }, &ActivityLabel::kind, pill)},
              4, 3);
}

// The bytes are totals of both directions, and are shown even after the last connection has
// closed.
QString summaryLine(const ActivityApp& app) {
  const QString moved = bytes(app.totalIn + app.totalOut);
  return app.connections.empty()
             ? tr("No connections now · %@ since you opened Activity", moved)
             : tr("%@ connections · %@ since you opened Activity", app.connections.size(), moved);
}

}  // namespace

// Anything below 512 bytes a second becomes 0: 300 is shown as 0, while 600 is passed on
// unchanged.
QString speed(double bytesPerSecond) { return rate(bytesPerSecond < 512 ? 0 : bytesPerSecond); }

View appActivityRow(const Environment& env, Live<ActivityApp> app, Condition expanded, Action toggle) {
  const View name = text(app[&ActivityApp::name]).lines(1).font(Font::body.semibold());
  const View lines = column({flow({name, routePills(env.tunnel, app)}, 6, 3),
                             text(app[summaryLine]).lines(1).font(Font::callout).secondary()},
                            3);
  const View rates = column({text([app] { return tr("↓ %@", speed(app->rateIn)); }),
                             text([app] { return tr("↑ %@", speed(app->rateOut)); }).secondary()},
                            1, Align::end);
  // The icon is made from the app as it is when the row is built, unlike the texts, which read it
  // again.
  return pressable(row({iconOf(env.desktop, app()), lines.fill(), rates.font(Font::callout.digits()).rigid(),
                        chevron([expanded] { return expanded() ? "chevron.down" : "chevron.right"; })},
                       10),
                   std::move(toggle));
}

}  // namespace klv::app
