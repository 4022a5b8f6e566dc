/*
 * Drives the main window and the status menu over a staged hub and tunnel, without a real network.
 * A test moves the router or changes the model, then reads what the screen or the menu shows. The
 * fixture's router serves both, so a link can arrive before a window exists and still be found
 * when one opens.
 */
#include "apps/desktop/shell/main_window.h"

#include <gmock/gmock.h>

#include "apps/desktop/kit/testing/screen.h"
#include "apps/desktop/shell/status_menu.h"
#include "apps/desktop/snapshot/sample_network.h"
#include "apps/desktop/snapshot/sample_tunnel.h"
#include "apps/desktop/snapshot/stage.h"

namespace klv::app {
namespace {

using namespace Snapshot;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

NetworkHub::Store storeOf(const SampleNetwork& sample) {
  return NetworkStore::preview({.summary = previewNetwork(sample)});
}

/// "Family", where this machine is a member, and "Home", where it is an admin.
struct MainWindow : ::testing::Test {
  // The order of these members matters: the stage is built from both stores, and the router from
  // the stage's hub.
  NetworkHub::Store family = storeOf({.admin = false, .name = "Family", .idByte = "cd"});
  NetworkHub::Store home = storeOf({});
  Stage stage{connectedTunnel(), NetworkHub::Preview{.networks = {family, home}}};
  TunnelController& tunnel = stage.tunnel;
  WindowRouter router{stage.hub};

  testing::Screen open() { return testing::Screen(mainWindow(stage.context, router), 880, 640); }
  void showHome(const NetRoute& root) { router.show({*home->networkID.value(), root}); }

  std::vector<NetRoute> path() const {
    std::vector<NetRoute> routes;
    for (const auto& page : router.path.value()) routes.push_back(page.route);
    return routes;
  }
};

TEST_F(MainWindow, AnInviteLinkIsHandledOnceThoughTheWindowWasClosed) {
  router.openLink("klv://join/damaged");
  {
    const auto screen = open();
    EXPECT_EQ(screen.control("Invite link")->value, "klv://join/damaged");
    EXPECT_TRUE(screen.sees("This doesn't look like a Kalvoren invite link."));
    EXPECT_FALSE(screen.control("Join")->enabled);

    // What the user typed wins: a further link that arrives while the page is open must not
    // replace it.
    ASSERT_TRUE(screen.type("Invite link", "typed"));
    router.openLink("klv://join/other");
    EXPECT_EQ(screen.control("Invite link")->value, "typed");
  }
  // None of these changes the section, which went back to Status when the screen closed. The first
  // matches the window link and just asks for the window. The other two do not start with "klv:",
  // as the comparison heeds case and looks at the beginning alone.
  for (const char* link : {"klv://window/x", "KLV://join/x", "https://klv:1"}) router.openLink(link);
  EXPECT_TRUE(open().sees("You appear in"));
}

TEST_F(MainWindow, AShareCodeOpensItsPageOnceInANetworkThatCanAdoptIt) {
  // Family is shown but cannot adopt a share, so the first link moves to Home, the selected
  // network. The second finds the share page already on top and pushes nothing.
  router.showNetwork(*family);
  router.openLink("klv://share/one");
  router.openLink("klv://share/two");
  EXPECT_EQ(router.store(), home);
  EXPECT_THAT(path(), ElementsAre(NetRoute::addShared));

  // The wish to show the share was used up by the first push, so entering a section again does not
  // bring the page back.
  showHome(NetRoute::people);
  EXPECT_THAT(path(), ElementsAre());
}

TEST_F(MainWindow, ALatePopClosesOnlyItsOwnPage) {
  showHome(NetRoute::overview);
  router.push(NetRoute::people);
  // Both pushes have the same route but different ids. Closing the first id after its page has
  // gone therefore finds nothing, and the second page stays.
  const int people = router.path.value().back().id;
  router.back();
  router.push(NetRoute::people);
  router.close(people);
  EXPECT_THAT(path(), ElementsAre(NetRoute::people));
}

TEST_F(MainWindow, RevokingWaitsUntilTheStoreIsFree) {
  showHome(NetRoute::people);
  const auto screen = open();
  ASSERT_TRUE(screen.click("Friend"));
  home->busy = "Syncing…";
  EXPECT_TRUE(screen.sees("Syncing…"));
  EXPECT_FALSE(screen.control("Revoke")->enabled);
  EXPECT_FALSE(screen.control("Remove")->enabled);
  home->busy = std::nullopt;
  EXPECT_TRUE(screen.control("Revoke")->enabled);

  // The second user is the friend whose page is open. The page has to say so when its subject
  // vanishes, and Back must still work.
  NetSummary without = *home->summary.value();
  without.users.erase(without.users.begin() + 1);
  home->summary = without;
  EXPECT_TRUE(screen.sees("This person is no longer in the network."));
  ASSERT_TRUE(screen.click("Back"));
  EXPECT_THAT(screen.texts(), Not(Contains("Friend")));
}

TEST_F(MainWindow, OnlyAnAdminIsOfferedChanges) {
  router.show({*family->networkID.value(), NetRoute::people});
  const auto screen = open();
  // For a member these controls are absent, not merely disabled as they are for an admin while the
  // store is busy.
  EXPECT_FALSE(screen.control("Invite Someone…"));
  EXPECT_FALSE(screen.control("Add an admin"));
  ASSERT_TRUE(screen.click("Friend"));
  EXPECT_FALSE(screen.control("Revoke"));
  EXPECT_FALSE(screen.control("Remove"));
}

TEST_F(MainWindow, LeavingTheShownNetworkLeadsToTheStatus) {
  // The fixture gives up its own pointer, so it does not keep the store alive once the network is
  // left.
  router.showNetwork(*std::exchange(family, nullptr));
  const auto screen = open();
  ASSERT_TRUE(screen.click("Leave") && screen.click("Confirm"));
  EXPECT_TRUE(screen.sees("You appear in"));
  EXPECT_FALSE(screen.sees("Family"));
}

TEST_F(MainWindow, ASetUpStepOpensTheNetworkThatItDescribes) {
  NetSummary bare = *home->summary.value();
  bare.nodes.clear();
  home->summary = bare;
  stage.hub.select(*home);
  tunnel.extensionState = ExtensionState::notInstalled;
  const auto screen = open();
  ASSERT_TRUE(screen.click("Add…"));
  EXPECT_EQ(router.store(), home);
}

TEST_F(MainWindow, TheStatusPromisesOnlyWhatIsKnown) {
  tunnel.locationSignals = std::vector<LocationSignal>();
  tunnel.nodeSilent = true;
  // The fraction is cut off and not rounded: 27.9 is shown as 27 s.
  tunnel.silentFor = 27.9;
  const auto screen = open();
  EXPECT_TRUE(screen.sees("Not checked yet"));
  EXPECT_TRUE(screen.sees("node1 hasn't answered for 27 s. Internet is paused; your IP stays hidden."));
  tunnel.killSwitch = KillSwitch::off;
  EXPECT_TRUE(screen.sees("node1 hasn't answered for 27 s. Apps may go out without the VPN"));
}

TEST_F(MainWindow, TheVPNCanAlwaysBeTurnedOff) {
  StatusMenu menu(stage.context, router);
  const auto offers = [&](const QString& title) {
    // The menu's items are changed by watches, so pending reactions are finished before the items
    // are read.
    finishReactions();
    return std::ranges::any_of(menu.menu().actions(), [&](const QAction* item) {
      return item->text() == title && item->isVisible() && item->isEnabled();
    });
  };
  const auto screen = open();
  // A failed extension must not take away the switch while the tunnel is still up. Once
  // disconnected there is nothing to turn off and the switch is disabled, until a lock in force
  // brings the separate "Turn VPN Off".
  tunnel.extensionState = ExtensionState(ExtensionState::failed, "refused");
  EXPECT_TRUE(screen.control("VPN")->enabled);
  EXPECT_TRUE(offers("VPN"));

  tunnel.status = TunnelStatus::disconnected;
  EXPECT_FALSE(screen.control("VPN")->enabled);
  EXPECT_FALSE(offers("VPN"));

  tunnel.lockInForce = true;
  EXPECT_TRUE(screen.control("Turn VPN Off"));
  EXPECT_TRUE(offers("Turn VPN Off"));
}

TEST_F(MainWindow, ANameIsShownAsItsOwnerWroteIt) {
  NetSummary summary = *home->summary.value();
  // The name holds what other layers treat as special: tags for rich text, an ampersand for menu
  // shortcuts and a placeholder for translated strings.
  summary.name = "<b>R&D</b> %@";
  home->summary = summary;
  showHome(NetRoute::overview);
  EXPECT_THAT(open().texts(), Contains("Use <b>R&D</b> %@ for this computer's internet"));

  StatusMenu menu(stage.context, router);
  // Qt reads a single ampersand in a menu title as a shortcut mark, so the title has two to show
  // one.
  EXPECT_EQ(menu.menu().findChild<QMenu*>()->actions().back()->text(), "<b>R&&D</b> %@");
}

}  // namespace
}  // namespace klv::app
