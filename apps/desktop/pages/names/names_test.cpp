/*
 * Tests the name draft by itself, then the editor and the list on a staged network. The draft
 * tests call load and check directly with sample summaries. The page tests build a Stage, put a
 * page on a Screen, and then act through visible labels or change the stage's stores, which shows
 * that views already built follow the new values. They rely on names in the sample network: "db"
 * and "dev-app" must exist, and only the latter may point to this computer.
 */
#include "apps/desktop/kit/testing/screen.h"
#include "apps/desktop/pages/names/name_draft.h"
#include "apps/desktop/pages/names/names_pages.h"
#include "apps/desktop/snapshot/sample_network.h"
#include "apps/desktop/snapshot/sample_tunnel.h"
#include "apps/desktop/snapshot/stage.h"

namespace klv::app {
namespace {

using namespace Snapshot;
using Ports = std::vector<NetNames::Port>;
using Who = NameDraft::Who;

// With drivesTunnel false, the stage shows a network that the connected tunnel is not using.
Stage stageOf(const NetSummary& summary, bool drivesTunnel = true) {
  return Stage(connectedTunnel(),
               {.summary = summary, .active = drivesTunnel, .names = previewNames(summary)});
}

// Some drafts hold two faults to pin down the order of the checks: a blank name wins over a bad
// web port, and a half-filled port row wins over the missing person.
TEST(NameDraft, SaysTheFirstThingThatIsWrong) {
  const std::pair<NameDraft, std::string> cases[] = {
      {{.name = " \t", .web = "x"}, "Give it a name."},
      {{.name = " Wiki.INTERNAL "}, "wiki.internal already exists. Choose another name."},
      {{.name = "a", .web = " 80"}, "The web port must be a number from 1 to 65535."},
      {{.name = "a", .web = "0"}, "The web port must be a number from 1 to 65535."},
      {{.name = "a", .tcp = {{"65536", "1"}}}, "Ports must be numbers from 1 to 65535."},
      {{.name = "a", .tcp = {{"22", ""}}, .access = Who::me}, "Ports must be numbers from 1 to 65535."},
      {{.name = "a", .access = Who::me}, "This computer has no person in this network."},
      {{.name = "a", .access = Who::chosen}, "Choose at least one person."},
  };
  for (const auto& [draft, problem] : cases) {
    // The empty summary has no user, which is what makes "Only me" fail in this table.
    const auto change = draft.check({}, {"wiki"});
    EXPECT_EQ(change ? "" : change.error().message, problem);
  }
}

// Covers the clean-up in one draft: the foreign target gives way to this computer's key, "+8000"
// is read as 8000, and the blank first row disappears. Access is left at its default, so the
// people are absent.
TEST(NameDraft, AMemberNamesOnlyThisMachine) {
  const NetSummary summary = previewNetwork({.admin = false});
  const NameDraft draft{
      .name = "A.internal.b", .target = "other", .web = "+8000", .tcp = {{}, {"22", "2222"}}};
  const NameChange change = draft.check(summary, {}).value();
  EXPECT_EQ(change.name, "a.b");
  EXPECT_EQ(change.target, summary.myDevice()->key);
  EXPECT_EQ(change.ports, (Ports{{80, 8000}, {22, 2222}}));
  EXPECT_EQ(change.people, std::nullopt);
}

// Loads and checks one entry for two people, since a list holding only my id must come back as
// "Only me" and any other as chosen. The target "key" survives because the sample is an admin's
// view; for a member, check would replace it.
TEST(NameDraft, SavingWhatWasLoadedChangesNothing) {
  const NetSummary summary = previewNetwork();
  const QString me = summary.myUser()->id, other = summary.users.back().id;
  for (const auto& [person, access] : {std::pair(me, Who::me), {other, Who::chosen}}) {
    const NetNames::Entry entry{.name = "db",
                                .target = "key",
                                .ports = {{80, 8000}, {5432, 5433}},
                                .access = {std::vector<NetNames::Person>{{person}}},
                                .guests = true};
    const NameDraft draft = NameDraft::load(summary, entry);
    EXPECT_EQ(draft.access, access);
    const NameChange change = draft.check(summary, {}).value();
    EXPECT_EQ(std::tie(change.name, change.target, change.ports, change.guests),
              std::tie(entry.name, entry.target, entry.ports, entry.guests));
    EXPECT_EQ(change.people, QStringList{person});
  }
}

TEST(NameEditor, KeepsWhatIsTypedThroughASyncAndRefusesATakenName) {
  Stage stage = stageOf(previewNetwork());
  const testing::Screen screen(editNamePage(stage.context, std::nullopt));
  ASSERT_TRUE(screen.type("Name", "DB") && screen.type("Web app on localhost port", "3000"));
  ASSERT_TRUE(screen.click("Add a Port") && screen.type("Port", "22"));

  // Stands for a sync. The network's new name must not cause the draft to be loaded again, so the
  // typed values are expected unchanged below.
  stage.context.net->summary = previewNetwork({.name = "Renamed"});
  EXPECT_TRUE(screen.sees("http://db.internal opens localhost:3000 on that device."));
  EXPECT_EQ(screen.control("Port")->value, "22");
  ASSERT_TRUE(screen.click("Add"));
  EXPECT_TRUE(screen.sees("db.internal already exists."));

  // "shell" is free, so check gets as far as the ports and stops at the row with 22 and no local
  // port. With that row removed the draft passes and the message is cleared.
  ASSERT_TRUE(screen.type("Name", "shell") && screen.click("Add"));
  EXPECT_TRUE(screen.sees("Ports must be numbers"));
  ASSERT_TRUE(screen.click("Remove port") && screen.click("Add"));
  EXPECT_FALSE(screen.sees("Ports must be numbers"));
}

TEST(NameEditor, RemovingWaitsUntilTheStoreIsFree) {
  Stage stage = stageOf(previewNetwork());
  const testing::Screen screen(editNamePage(stage.context, "db"));
  EXPECT_TRUE(screen.control("Remove")->enabled);
  // Set after the screen was built, so the button has to follow the store and not a value read
  // once.
  stage.context.net->busy = "Syncing…";
  EXPECT_FALSE(screen.control("Remove")->enabled);
}

TEST(DomainsPage, AMemberOpensOnlyThisMachinesNames) {
  Stage stage = stageOf(previewNetwork({.admin = false}));
  std::vector<NetRoute> pushed;
  // Replaced before the page is built, because the rows keep their own copy of the context.
  stage.context.push = [&](const NetRoute& route) { pushed.push_back(route); };
  const testing::Screen screen(domainsPage(stage.context));
  EXPECT_TRUE(screen.sees("db.internal"));
  // A click that finds nothing to press returns false; for a member this row is plain content.
  EXPECT_FALSE(screen.click("db.internal"));
  EXPECT_TRUE(screen.click("dev-app.internal"));
  EXPECT_EQ(pushed, std::vector{NetRoute(NetRoute::editName, "dev-app")});
}

TEST(DomainsPage, OnlyTheTunnelsNetworkIsServed) {
  for (const bool drivesTunnel : {true, false}) {
    Stage stage = stageOf(previewNetwork(), drivesTunnel);
    const testing::Screen screen(domainsPage(stage.context));
    EXPECT_EQ(screen.sees("Checking…"), drivesTunnel);
    // Both rounds report "serving" for the same name. When the tunnel uses another network, that
    // report must not show, and the waiting text stays.
    stage.forwarder.status = {{"dev-app", {.kind = NameForwarder::Status::serving}}};
    EXPECT_EQ(screen.sees("Serving"), drivesTunnel);
    EXPECT_EQ(screen.sees("Starts when Kalvoren is on and uses this network"), !drivesTunnel);
  }
}

}  // namespace
}  // namespace klv::app
