/*
 * Checks the labels as plain functions, and the page by driving it on a test screen. The fixture's
 * stage supplies a connected tunnel and a monitor whose app list the tests overwrite, which stands
 * for a new sample. Clicks then go through the real page code, and their effect is read back from
 * the tunnel and the monitor. The last test measures the laid out widgets to see that addresses
 * are not cut.
 */
#include "apps/desktop/pages/activity/activity_page.h"

#include <QAccessible>
#include <QApplication>
#include <QWidget>

#include "apps/desktop/kit/node.h"
#include "apps/desktop/kit/testing/screen.h"
#include "apps/desktop/language/language.h"
#include "apps/desktop/pages/activity/activity_label.h"
#include "apps/desktop/snapshot/sample_tunnel.h"
#include "apps/desktop/snapshot/stage.h"

namespace klv::app {
namespace {

using enum ActivityRoute;

ActivityApp appUsing(const QString& id, const std::vector<std::pair<ActivityRoute, QString>>& routes) {
  ActivityApp app{.id = id, .name = id, .bundlePath = id};
  for (const auto& [route, remote] : routes) {
    app.connections.push_back({.id = QString::number(app.connections.size()),
                               .remote = remote,
                               .port = "443",
                               .route = route,
                               .rateIn = 2048,
                               .google = remote == "8.8.8.8"});
  }
  return app;
}

QString titles(const std::vector<ActivityLabel>& labels) {
  QStringList all;
  for (const ActivityLabel& label : labels) all << label.title();
  return all.join(", ");
}

struct Activity : ::testing::Test {
  Snapshot::Stage stage{Snapshot::connectedTunnel()};
  TunnelController& tunnel = stage.tunnel;
  const QString server = "198.51.100.7", elsewhere = "203.0.113.9";
};

TEST_F(Activity, LabelsSayHowAnAppTravelsAndWhy) {
  // Makes `server` one of Mail's addresses, which the shared server cases below rely on.
  tunnel.setDirect("mail", "Mail", true, {server});
  const std::pair<ActivityApp, QString> cases[] = {
      {appUsing("mail", {}), "Direct, Your choice"},
      {appUsing("mail", {{vpn, elsewhere}, {bypass, server}}), "VPN, Direct, Your choice"},
      {appUsing("chat", {}), "Idle"},
      {appUsing("chat", {{vpn, server}, {vpn, "8.8.8.8"}, {local, "*"}}), "VPN"},
      {appUsing("chat", {{otherTunnel, elsewhere}, {bypass, server}}), "Direct, Same servers as Mail"},
      {appUsing("chat", {{otherTunnel, elsewhere}, {bypass, elsewhere}}), "Direct, Another VPN"},
      {appUsing("chat", {{vpn, server}, {bypass, elsewhere}}), "VPN, Direct, Your rule"},
      {appUsing("chat", {{outside, "8.8.8.8"}}), "Direct, Outside the VPN, Reveals your location"},
      {appUsing("tunnel", {{carrier, elsewhere}, {local, "*"}}), "VPN connection"},
  };
  for (const auto& [app, expected] : cases) EXPECT_EQ(titles(ActivityLabel::of(app, tunnel)), expected);

  // The apps are passed in reverse, and two of them have "Direct". The result still follows the
  // enum's order and lists it once.
  EXPECT_EQ(titles(ActivityLabel::legend({cases[4].first, cases[2].first, cases[1].first}, tunnel)),
            "VPN, Direct, Your choice, Same servers as …, Idle");
}

TEST_F(Activity, AnOpenRowOutlastsSamplesAndSendsItsAppDirect) {
  // All three connections receive 2048 bytes a second, but the VPN tile counts just the first. It
  // would show more than 2 KB/s if local or carrier traffic were added.
  stage.activity.apps = std::vector{appUsing("chat", {{vpn, server}, {local, "*"}, {carrier, elsewhere}})};
  const testing::Screen screen(activityPage(stage.context));
  EXPECT_TRUE(screen.sees("↓ 2 KB/s  ↑ 0 KB/s"));
  EXPECT_EQ(stage.activity.tunnelAddress, tunnel.summary.value()->address);
  ASSERT_TRUE(screen.click("chat"));

  // The same id with new connections stands for the next sample, so the row must still be open.
  // The list stops at 25 lines, and 27 - 25 leaves "2 more".
  stage.activity.apps = std::vector{appUsing("chat", std::vector(27, std::pair(vpn, server)))};
  EXPECT_TRUE(screen.sees("27 connections"));
  EXPECT_TRUE(screen.sees("and 2 more"));

  // The choice passes on the remote of all 27 connections, yet the tunnel ends up with a single
  // bypass value.
  ASSERT_TRUE(screen.click("Direct"));
  EXPECT_EQ(tunnel.bypassValues(), QStringList{server});
  EXPECT_TRUE(screen.sees("chat skips the VPN"));
  // The monitor learns of the new rule while the page is open, through the page's onChange.
  EXPECT_TRUE(stage.activity.hasBypassRules);

  // The address is withdrawn through the same watch, which may take a moment, hence the wait.
  tunnel.status = TunnelStatus::disconnected;
  EXPECT_TRUE(testing::eventually([&] { return !stage.activity.tunnelAddress; }));
}

/// The text nodes on show whose whole text begins with `start`.
std::vector<kit::Node*> textsOf(const QString& start) {
  std::vector<kit::Node*> found;
  for (QWidget* widget : QApplication::allWidgets()) {
    const QAccessibleInterface* item = QAccessible::queryAccessibleInterface(widget);
    auto* node = dynamic_cast<kit::Node*>(widget);
    // Hidden widgets are skipped, since allWidgets also returns those that are not on screen.
    if (node && node->isVisible() && item && item->text(QAccessible::Name).startsWith(start))
      found.push_back(node);
  }
  return found;
}

TEST_F(Activity, AConnectionsAddressStaysWholeInTheNarrowestWindow) {
  ActivityApp app = appUsing("mail", {{outside, "8.8.8.8"}, {outside, "2001:db8:4860:4860::8888"}});
  // With the badge and a long interface name on both lines, there is as much as possible competing
  // with the address for room.
  for (ActivityConnection& connection : app.connections) {
    connection.google = true;
    connection.interface = "wlp0s20f3";
  }
  stage.activity.apps = std::vector{app};
  for (const char* language : {"en", "ru"}) {
    installLanguage({language});
    const testing::Screen screen(activityPage(stage.context, {"mail"}), 520);
    for (const QString address : {"8.8.8.8:443", "2001:db8:4860:4860::8888:443"}) {
      // The port is part of the searched text, so the match is the connection's own line. Exactly
      // one is needed for the width check to mean anything.
      const std::vector<kit::Node*> shown = textsOf(address);
      ASSERT_EQ(shown.size(), 1) << language << ' ' << qPrintable(address);
      // An elided text would be narrower than its ideal width.
      EXPECT_GE(shown[0]->width(), shown[0]->idealWidth()) << language << ' ' << qPrintable(address);
      // What gives way still reads on one line, as the address does.
      for (const QString& text : {tr("direct · %@", QString("wlp0s20f3")), QString("↓0")})
        for (kit::Node* node : textsOf(text))
          EXPECT_EQ(node->height(), shown[0]->height()) << language << ' ' << qPrintable(text);
    }
  }
  // The language is set for the whole process, so it is put back for the tests that follow.
  installLanguage({"en"});
}

}  // namespace
}  // namespace klv::app
