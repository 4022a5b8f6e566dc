/*
 * Drives the panel as a user does, by clicking named controls and reading the texts on the screen.
 * The first group runs on a Stage with sample data and checks navigation and set-up steps. The
 * LivePanel tests run a controller from ControllerRig and also check which orders reach the VPN
 * and which rules are kept.
 */
#include "apps/desktop/pages/panel/panel.h"

#include <gmock/gmock.h>

#include "apps/desktop/kit/testing/screen.h"
#include "apps/desktop/model/tunnel/testing/controller_rig.h"
#include "apps/desktop/snapshot/sample_network.h"
#include "apps/desktop/snapshot/sample_tunnel.h"
#include "apps/desktop/snapshot/stage.h"

namespace klv::app {
namespace {

using namespace Snapshot;
using ::testing::ElementsAre;

/// The panel in a window that is high enough for any of its pages.
struct PanelScreen : testing::Screen {
  explicit PanelScreen(const Environment& env, PanelPage first = PanelPage::home,
                       std::vector<NetRoute> routes = {})
      : Screen(panel(env, first, std::move(routes)), panelWidth, 1400) {}

  // Counts on each page putting its title first; a screen without texts gives an empty string.
  QString title() const { return texts().value(0); }

  /// The title that each click leads to.
  QStringList walk(const QStringList& clicks) const {
    QStringList titles;
    for (const QString& name : clicks) {
      // A click that fails adds its error in place of a title, so the mismatch that ElementsAre
      // prints tells which step broke and why.
      const Result<> clicked = click(name);
      titles.append(clicked ? title() : qstr(clicked.error()));
    }
    return titles;
  }
};

TEST(Panel, GoesBackToWhereAPageWasOpenedFrom) {
  Stage stage(connectedTunnel(), {.summary = previewNetwork()});
  stage.tunnel.auditLocation(mismatchedSignals());
  const PanelScreen screen(stage.context);
  const QString nudge = screen.texts().filter("reveal your location").value(0);

  // The location check is opened twice, from home and from the settings, and Back has to lead to a
  // different page each time. The network page, though opened from the settings, goes back to
  // home.
  EXPECT_THAT(screen.walk({nudge, "Back", "Settings", "Location check", "Back", "Apps outside the VPN",
                           "Back", "Open…", "Back"}),
              ElementsAre("Location check", "Kalvoren", "Settings", "Location check", "Settings",
                          "Direct rules", "Settings", "Home", "Kalvoren"));
}

TEST(Panel, FollowsWhatIsOpenedFromOutside) {
  Stage stage(connectedTunnel(), {.summary = previewNetwork()});
  // Waits before the panel exists. Clearing it afterwards changes the property, but toNetworkFor
  // finds nothing waiting and the panel stays at home.
  stage.hub.pendingLink = "klv://join/earlier";
  const PanelScreen screen(stage.context);
  stage.hub.pendingLink = std::nullopt;
  EXPECT_EQ(screen.title(), "Kalvoren");

  stage.hub.pendingLink = "klv://join/later";
  EXPECT_EQ(screen.title(), "Home");
  stage.tunnel.openBypassPage.post();
  EXPECT_EQ(screen.title(), "Direct rules");

  stage.hub.pendingShare = sampleShareCode();
  EXPECT_EQ(screen.title(), "Add a shared server");
  // A single Back reaches the network's first page, so the second code did not open another page
  // on top of the first.
  stage.hub.pendingShare = "klv://share/another";
  EXPECT_THAT(screen.walk({"Back"}), ElementsAre("Home"));
}

TEST(Panel, UnwindsTheNetworksPagesAndStartsAfreshForAnotherNetwork) {
  const NetSummary home = previewNetwork();
  const auto family =
      NetworkStore::preview({.summary = previewNetwork({.admin = false, .name = "Family", .idByte = "cd"})});
  Stage stage(
      connectedTunnel(),
      NetworkHub::Preview{.networks = {NetworkStore::preview({.summary = home, .active = true}), family}});
  const PanelScreen screen(stage.context, PanelPage::network, {NetRoute::people});

  // The panel starts on People, which lies on top of the network's first page, so two steps back
  // from Friend end at Home.
  EXPECT_THAT(screen.walk({"Friend", "Back", "Back"}), ElementsAre("Friend", "People", "Home"));
  EXPECT_TRUE(screen.sees("Carries this computer's internet · 2 networks"));
  // Clicking the title opens the switcher and leaves the title as it is. Choosing Family changes
  // networkIdentity, so the pages are built again with the same start route: People comes first,
  // and Back leads to Family.
  EXPECT_THAT(screen.walk({"Home", "Family", "Back"}), ElementsAre("Home", "People", "Family"));

  // Only an admin can take a shared server.
  stage.hub.pendingShare = sampleShareCode();
  family->error = "It went wrong.";
  EXPECT_TRUE(screen.sees("It went wrong."));
  // The title is still Family after Dismiss, so the waiting code opened no page. Adding a network
  // selects another store, and the start route puts People on top again.
  EXPECT_THAT(screen.walk({"Dismiss", "Family", "Add a network…"}),
              ElementsAre("Family", "Family", "People"));
  EXPECT_FALSE(family->error.value());
  EXPECT_EQ(stage.hub.selected(), stage.hub.adding.value());
}

TEST(Panel, OffersEachSetUpStepOnceItCanBeTaken) {
  // A network whose first server is no exit still lacks a step, even with the extension active.
  NetSummary withoutExit = previewNetwork();
  withoutExit.nodes.front().exit = false;
  const struct {
    ExtensionState extension;
    std::optional<NetSummary> network;
    QStringList offered;
  } cases[] = {
      {ExtensionState::notInstalled, std::nullopt, {"Allow", "Set up…"}},
      {ExtensionState::needsApproval, previewNetwork(), {"Open Settings", "Use"}},
      {ExtensionState::active, withoutExit, {"Add…"}},
  };
  for (const auto& [extension, network, offered] : cases) {
    const Stage stage({.extensionState = extension}, {.summary = network});
    const PanelScreen screen(stage.context);
    QStringList buttons{"Allow", "Open Settings", "Set up…", "Add…", "Use"};
    // Keeps the order of the list above, so each case has to name its buttons in that order.
    buttons.removeIf([&](const QString& name) { return !screen.control(name); });
    EXPECT_EQ(buttons, offered);
  }
}

// A panel on the rig's controller instead of a Stage. The environment is declared last because it
// is built from the members before it.
class LivePanel : public testing::ControllerRig {
 protected:
  LivePanel() { testing::settle(); }

  NetworkHub hub{NetworkHub::Preview{}};
  NameForwarder forwarder{desktop, clock, *tunnel};
  ActivityMonitor activity{desktop, clock};
  Environment env{desktop, clock, *tunnel, hub, forwarder, activity};
};

TEST_F(LivePanel, SwitchesTheTunnelAndOffersAConfigurationThatWaits) {
  const PanelScreen screen(env);
  ASSERT_TRUE(screen.sees("Sites see your real location"));
  ASSERT_TRUE(screen.click("Kalvoren"));
  comeUp();
  EXPECT_TRUE(screen.sees("Sites see you in Germany"));
  EXPECT_TRUE(screen.sees("Server Berlin · 198.51.100.20"));

  vpn->commandReply = R"({"ok":false})";
  tunnel->applyConfig(config("Paris"), "network:home");
  testing::settle();
  EXPECT_TRUE(screen.sees("This computer becomes 10.42.0.2 via Paris."));
  // Cleared before each click, so that the match covers only what that click sent: "suspend" for
  // the switch to the waiting configuration, "stop" for turning off.
  vpn->orders.clear();
  ASSERT_TRUE(screen.click("Switch now"));
  testing::settle();
  EXPECT_THAT(vpn->orders, ElementsAre("suspend"));

  vpn->orders.clear();
  ASSERT_TRUE(screen.click("Kalvoren"));
  testing::settle();
  EXPECT_THAT(vpn->orders, ElementsAre("stop"));
}

TEST_F(LivePanel, PromisesProtectionOnlyWhileTheLockIsInForce) {
  tunnel->killSwitch = KillSwitch::whileConnected;
  const PanelScreen screen(env);
  connect();
  pass(16s);
  EXPECT_TRUE(screen.sees("your IP stays hidden"));
  EXPECT_TRUE(screen.sees("Internet stops if the VPN drops"));

  // A direct rule turns the lock off from the next start, though the mode stays as it is.
  tunnel->bypass = {{.value = "example.org"}};
  EXPECT_TRUE(screen.sees("Internet stops if the VPN drops"));
  // While the tunnel is on, the footer goes by the lock in force, so the new rule shows only after
  // this disconnect and the next connection.
  vpn->become({.status = disconnected});
  connect();
  pass(16s);
  EXPECT_TRUE(screen.sees("Apps may go out without the VPN until it is back."));
  EXPECT_TRUE(screen.sees("Not protected if the VPN drops"));
}

TEST_F(LivePanel, EditsTheDirectRules) {
  tunnel->setDirect("/apps/mail.desktop", "Mail", true, {"74.125.20.108"});
  const PanelScreen screen(env, PanelPage::bypass);
  EXPECT_TRUE(screen.sees("Reveals your location"));
  ASSERT_TRUE(screen.click("Back through the VPN"));
  EXPECT_TRUE(tunnel->directApps.value().empty());

  // Nothing is typed yet, so there is nothing to add.
  EXPECT_FALSE(screen.control("Add")->enabled);
  for (const char* typed : {"https://Example.org:8443/mail", "EXAMPLE.ORG", "10.0.0.0/8", "10.0.0.0/33"}) {
    ASSERT_TRUE(screen.type("Server", typed));
    ASSERT_TRUE(screen.click("Add"));
  }
  EXPECT_THAT(tunnel->bypassValues(), ElementsAre("example.org", "10.0.0.0/8"));
  EXPECT_TRUE(screen.sees("That isn't a domain"));
  EXPECT_EQ(screen.control("Server")->value, "10.0.0.0/33");

  // The second argument picks the row, as each rule has a Remove button of its own.
  ASSERT_TRUE(screen.click("Remove", "10.0.0.0/8"));
  EXPECT_THAT(tunnel->bypassValues(), ElementsAre("example.org"));
}

}  // namespace
}  // namespace klv::app
