/*
 * Tests the network pages on staged stores: the titles of routes, the overview's texts and sync
 * button, and the rules that enable creating and joining. Screens stay open while a test changes
 * the store or types into fields, so the checks also prove that pages follow their data. The
 * fixture supplies a sample summary, which tests copy before changing it.
 */
#include "apps/desktop/pages/net_page.h"
#include "apps/desktop/pages/testing/page_rig.h"

namespace klv::app {
namespace {

using testing::eventually;
using testing::Screen;

struct NetworkPages : testing::PageRig {
  // A store made from empty settings has no network, and with no route either, netPage shows the
  // start page. The store is put in the stage's context so that a test can change it later.
  Screen start() {
    stage.context.net = NetworkStore::preview({});
    return Screen(netPage(stage.context, std::nullopt));
  }

  /// One server, three people of whom one is a guest, four devices and one admin key.
  const NetSummary sample = Snapshot::previewNetwork();
};

TEST_F(NetworkPages, RoutesAreTitledByWhatTheSummaryStillHolds) {
  NetSummary summary = sample;
  // Markup and a "%@" placeholder in a name must reach the title unchanged, neither interpreted
  // nor filled in.
  summary.users[1].name = "<b>Ann</b> %@";
  const auto net = NetworkStore::preview({.summary = summary});
  // Ids that are no longer in the summary fall back to a general word such as "Person" or
  // "Server". A newInvite route with an empty argument differs from one with no argument: the
  // first invites a device, the second a person.
  const std::pair<std::optional<NetRoute>, QString> cases[] = {
      {std::nullopt, "Network"},
      {NetRoute::overview, "Home"},
      {NetRoute{NetRoute::user, summary.users[1].id}, "<b>Ann</b> %@"},
      {NetRoute{NetRoute::user, "gone"}, "Person"},
      {NetRoute{NetRoute::node, summary.nodes[0].key}, "node1"},
      {NetRoute{NetRoute::node, "gone"}, "Server"},
      {NetRoute::newInvite, "New invite"},
      {NetRoute{NetRoute::newInvite, ""}, "Invite a device"},
      {NetRoute{NetRoute::editName, "wiki"}, "wiki.internal"},
      {NetRoute::editName, "Add a name"},
      {NetRoute::addCurrentServer, "Add a server"},
      {NetRoute::removeAdmin, "Remove an admin"},
  };
  for (const auto& [route, title] : cases) {
    EXPECT_EQ(netTitle(route, *net), title) << (route ? route->text() : "start").toStdString();
  }
  // The same fallback must hold when there is no summary at all to search.
  EXPECT_EQ(netTitle(NetRoute{NetRoute::user, "gone"}, *NetworkStore::preview({})), "Person");

  // The panel's root uses a route's text as the identity of the page on show, so routes that
  // differ in kind, or only in having an empty argument, must not share a text.
  EXPECT_NE(NetRoute(NetRoute::newInvite).text(), NetRoute(NetRoute::newInvite, "").text());
  EXPECT_NE(NetRoute(NetRoute::user, "1").text(), NetRoute(NetRoute::node, "1").text());
  EXPECT_EQ(NetRoute(NetRoute::editName), NetRoute(NetRoute::editName));
}

TEST_F(NetworkPages, TheOverviewCountsAndOffersASyncOnlyWhereOneCanRun) {
  NetSummary bare = sample;
  // A change is pending but there is no server to send it to, so the button must be shown and
  // disabled.
  bare.nodes.clear();
  const auto lonely = NetworkStore::preview({.summary = bare, .pendingPush = true});
  const auto screen = open(lonely, NetRoute::overview);
  EXPECT_TRUE(screen.sees("You manage this network · 4 devices · 0 servers"));
  EXPECT_TRUE(screen.sees("3 people · 1 guests · 1 admin keys"));
  EXPECT_TRUE(screen.sees("None yet"));
  EXPECT_TRUE(screen.sees("dev-app.internal → an app on a device"));
  EXPECT_FALSE(screen.control("Send Again")->enabled);

  NetNames names = Snapshot::previewNames(sample);
  // The copied entry becomes the fourth name, one more than the row has room for, so it must not
  // appear.
  names.names.push_back(names.names[0]);
  names.names.back().name = "fourth";
  const auto busy = NetworkStore::preview({.summary = sample, .pendingPush = true, .names = names});
  // There are servers this time, so the running operation is the only thing that disables the
  // button. Clearing it must enable the button on the open screen, and clearing the pending push
  // must take the button away.
  busy->busy = "Inviting…";
  const auto full = open(busy, NetRoute::overview);
  EXPECT_TRUE(full.sees("dev-app.internal, db.internal, gw.internal"));
  EXPECT_FALSE(full.sees("fourth"));
  EXPECT_FALSE(full.control("Send Again")->enabled);
  busy->busy = std::nullopt;
  EXPECT_TRUE(full.control("Send Again")->enabled);
  busy->pendingPush = false;
  EXPECT_FALSE(full.control("Send Again"));
}

TEST_F(NetworkPages, TheStartPageCreatesOnlyWithNamesAndJoinsOnlyAReadableLink) {
  const auto home = seed("Home");
  // The invite arrives asynchronously, so the test waits for it before it reads the link. A real
  // link is needed because the page parses it to show the network and server names.
  const auto invite = home->invite({});
  ASSERT_TRUE(eventually([&] { return home->lastInvite.value().has_value(); }));
  const QString link = home->lastInvite.value()->link;

  const auto screen = start();
  // The owner is filled in, so the blank network name alone keeps the button disabled.
  ASSERT_TRUE(screen.type("Your name", "Ann") && screen.type("Network name", " \t "));
  EXPECT_FALSE(screen.control("Create Network")->enabled);
  ASSERT_TRUE(screen.type("Network name", " Home "));
  EXPECT_TRUE(screen.control("Create Network")->enabled);

  EXPECT_TRUE(screen.sees("Paste the link you were sent."));
  EXPECT_FALSE(screen.control("Join")->enabled);
  // The right beginning is not enough; the rest of the link must be readable too.
  ASSERT_TRUE(screen.type("Invite link", "klv://join/nothing"));
  EXPECT_TRUE(screen.sees("This doesn't look like a Kalvoren invite link."));
  EXPECT_FALSE(screen.control("Join")->enabled);
  ASSERT_TRUE(screen.type("Invite link", link));
  EXPECT_TRUE(screen.sees("Network “Home” · server Berlin"));
  EXPECT_TRUE(screen.control("Join")->enabled);

  // Both forms are valid by now, so only the busy store can disable their buttons.
  stage.context.net->busy = "Creating the network…";
  EXPECT_FALSE(screen.control("Join")->enabled);
  EXPECT_FALSE(screen.control("Create Network")->enabled);
}

}  // namespace
}  // namespace klv::app
