/*
 * Drives the invite pages through clicks and visible text, then checks the store and the page
 * stack. What happens after an invite is created depends on the opener, so the tests that create
 * one to look at the result set it before they open the form. An inner scope takes a screen away,
 * which is what makes the store forget its last invite.
 */
#include "apps/desktop/pages/testing/page_rig.h"

namespace klv::app {
namespace {

using InvitePages = testing::PageRig;
using testing::settle;

TEST_F(InvitePages, AFailureKeepsTheFormOpenThoughAnEarlierInviteWasNeverShown) {
  const auto net = seed("Home");
  // Made without a page, this invite stays in the store as the last one. The failed attempt below
  // must not mistake it for its own result.
  ASSERT_TRUE(QCoro::waitFor(net->invite({})));
  stage.context.opener = NetRoute::invites;
  const auto screen = open(net, NetRoute::newInvite);

  keychain->available = false;
  ASSERT_TRUE(screen.click("Create Invite"));
  settle();
  EXPECT_TRUE(net->error.value() && !net->lastInvite.value() && pops == 0);

  keychain->available = true;
  ASSERT_TRUE(screen.click("Create Invite"));
  settle();
  EXPECT_TRUE(net->lastInvite.value() && pops == 1);
}

TEST_F(InvitePages, OverAnyOtherPageTheFormShowsTheLinkItselfAndOnce) {
  const auto net = seed("Home");
  // The invite is still created while the servers are down, but it carries a note that the card
  // has to show.
  serversUp = false;
  stage.context.opener = NetRoute::people;
  {
    const auto screen = open(net, NetRoute::newInvite);
    ASSERT_TRUE(screen.click("Create Invite"));
    settle();
    EXPECT_EQ(pops, 0);
    EXPECT_TRUE(screen.sees("The node hasn't received it yet"));
    ASSERT_TRUE(screen.click("Copy Link"));
    EXPECT_EQ(pastedText(), net->lastInvite.value()->link);
  }
  EXPECT_FALSE(open(net, NetRoute::invites).sees("Copy Link"));
}

TEST_F(InvitePages, TheChosenTermsReachTheListAndARevokedInviteLeavesIt) {
  const auto net = seed("Home");
  stage.context.opener = NetRoute::invites;
  {
    const auto screen = open(net, NetRoute::newInvite);
    const QString oslo = countryFlag({}) + " Oslo";
    const QString laptop = "laptop · " + net->myDevice()->ip;
    // "More" twice raises the uses from 1 to 3. The first Oslo is picked in the menu and the
    // second ticked as an exit. The laptop is ticked and unticked, so nothing is left to reach.
    for (const QString& name : QStringList{"Redeemed at", oslo, "Guest", "30 days", "More", "More", oslo,
                                           laptop, laptop, "Create Invite"}) {
      ASSERT_TRUE(screen.click(name)) << name.toStdString();
    }
    settle();
  }
  EXPECT_EQ(net->lastInvite.value()->node, "Oslo");
  EXPECT_GE(QDateTime::currentDateTime().daysTo(net->lastInvite.value()->expires), 29);

  const auto screen = open(net, NetRoute::invites);
  EXPECT_TRUE(screen.sees("Copy Link") && screen.sees("3 of 3 left"));
  EXPECT_TRUE(screen.sees("Internet via: Oslo · Can reach: nothing"));
  ASSERT_TRUE(screen.click("Revoke") && screen.click("Confirm"));
  settle();
  EXPECT_TRUE(screen.sees("No active invites.") && screen.sees("1 used, expired or revoked"));
}

TEST_F(InvitePages, AChosenServerThatLeavesTheNetworkDoesNotBlockTheForm) {
  const auto net = seed("Home");
  const auto screen = open(net, NetRoute::newInvite);
  const QString oslo = countryFlag({}) + " Oslo";
  ASSERT_TRUE(screen.click("Guest") && screen.click(oslo));
  ASSERT_TRUE(screen.click("Redeemed at") && screen.click(oslo));

  // Oslo was the chosen server and the one ticked exit. After the sync the form must drop both,
  // and the invite is expected to list Berlin.
  editElsewhere(*net, {{"op", "remove_node"}, {"node", net->summary.value()->nodes[1].key}});
  ASSERT_TRUE(QCoro::waitFor(net->sync(true)));
  ASSERT_TRUE(screen.click("Create Invite"));
  settle();
  ASSERT_EQ(net->error.value(), std::nullopt);
  EXPECT_EQ(net->summary.value()->invites.at(0).exits, QStringList{"Berlin"});
}

TEST_F(InvitePages, AMemberInvitesOnlyItsOwnNextDevice) {
  const NetSummary summary = Snapshot::previewNetwork({.admin = false});
  const auto screen = open(NetworkStore::preview({.summary = summary}), NetRoute::invites);
  EXPECT_FALSE(screen.control("Revoke"));
  ASSERT_TRUE(screen.click("Invite My Next Device…"));
  EXPECT_THAT(pushed, ::testing::ElementsAre(NetRoute(NetRoute::newInvite, summary.myUser()->id)));
}

}  // namespace
}  // namespace klv::app
