/*
 * Runs the hub on files, a keychain, preferences and a clock that the tests control. Most tests
 * plant networks or settings, relaunch so that the hub picks them up, and then compare the names
 * it lists and shows. Both are plain texts, so one comparison covers the content and the order.
 */
#include "apps/desktop/model/network/testing/hub_rig.h"
#include "platform/desktop/preferences.h"

namespace klv::app {
namespace {

using QCoro::waitFor;
using testing::must;
using testing::settle;

struct Hub : testing::HubRig {
  QString listed() const {
    QStringList names;
    for (const auto& store : hub->networks.value()) names << store->summary.value()->name;
    return names.join(' ');
  }
  QString shown() const {
    // "(add)" stands for a store without a summary, which is how the adding store appears.
    return hub->selected()->summary.value().value_or(NetSummary{.name = "(add)"}).name;
  }
};

TEST_F(Hub, ListsTheReadableFilesByName) {
  const fs::path file = fileOf(*seed("beta"));
  seed("Gamma");
  seed("Alpha");
  // Only the exact ending ".json" is listed, so this copy must not show "beta" twice.
  fs::copy(file, fs::path(file).replace_extension(".JSON"));
  // Two kinds of damage: the first file has a value that is no text, so NetworkFile::read refuses
  // it, while the second passes that check and holds no usable network.
  must(write_atomic(file.parent_path() / "flags.json", R"({"copy":"","pending_push":true})"));
  must(write_atomic(file.parent_path() / "damaged.json", R"({"copy":"AAAA"})"));
  relaunch();
  EXPECT_EQ(listed(), "Alpha beta Gamma");
  EXPECT_EQ(fs::status(file).permissions(), fs::perms(0600));
  EXPECT_EQ(fs::status(file.parent_path()).permissions(), fs::perms(0700));

  // The hub replaces its adding store once the network is made, so the test holds on to the old
  // one.
  const NetworkHub::Store adding = hub->adding;
  ASSERT_TRUE(waitFor(adding->create("delta", "Ann", "laptop")));
  EXPECT_EQ(listed(), "Alpha beta delta Gamma");
  EXPECT_EQ(shown(), "delta");
  EXPECT_FALSE(hub->adding.value()->hasNetwork());
}

TEST_F(Hub, ShowsWhatALinkNeedsAndKeepsTheNetworkThatCarriesTheInternet) {
  EXPECT_EQ(shown(), "(add)");
  seed("Admin");
  const QString id = *seed("Member")->networkID.value();
  // Without this secret the network is no longer an admin's after the relaunch, so the share link
  // below has to switch to the other one.
  keychain->secrets.remove("admin." + id);
  relaunch();
  ASSERT_TRUE(waitFor(hub->store(id)->useForTunnel()));
  EXPECT_EQ(shown(), "Member");

  hub->open("klv://join/x");
  EXPECT_EQ(shown(), "(add)");
  hub->open("klv://share/y");
  EXPECT_EQ(shown(), "Admin");
  EXPECT_EQ(hub->pendingLink.value(), "klv://join/x");
  EXPECT_EQ(hub->pendingShare.value(), "klv://share/y");

  EXPECT_THAT(testing::error_of(hub->remove(*hub->store(id))),
              ::testing::StartsWith("Member carries this computer's internet."));
  // This removes "Admin", which the share link selected. The selection is then cleared, and the
  // network that drives the tunnel shows again.
  must(hub->remove(*hub->selected()));
  EXPECT_EQ(listed(), "Member");
  EXPECT_EQ(shown(), "Member");
}

TEST_F(Hub, SyncsTheNetworksWithServersAfterThreeSecondsAndEveryFiveMinutes) {
  seed("Empty", {});
  seed("Home");
  const auto work = seed("Work");
  serversUp = false;
  const auto syncsAfter = [&](std::chrono::seconds span) {
    clock.advance(span);
    settle();
    return syncs.load();
  };
  EXPECT_EQ(syncsAfter(2s), 0);
  // Two and not three, as "Empty" has no servers.
  EXPECT_EQ(syncsAfter(1s), 2);
  EXPECT_EQ(work->syncNote.value(), "Last sync failed: Berlin: timeout");
  EXPECT_FALSE(work->error.value());
  // 2 + 1 + 296 makes 299 seconds, one short of the interval; the next second brings the second
  // round, and 2 + 2 syncs.
  EXPECT_EQ(syncsAfter(296s), 2);
  EXPECT_EQ(syncsAfter(1s), 4);
}

TEST_F(Hub, MigratesTheSingleNetworkOnceAndOverwritesNothing) {
  const fs::path file = fileOf(*seed("Home"));
  const fs::path old = desktop.folders.data / "network.json";
  const auto migrated = [&] { return desktop.preferences->value("network.migratedV2").toBool(); };
  fs::rename(file, old);
  // A start without an old file already counts as migrated, so the flag has to be taken back.
  must(desktop.preferences->set({{"network.migratedV2", false}, {"network.pendingPush", true}}));

  // A different file at the destination must survive, and must keep the migration from being
  // marked as done.
  must(NetworkFile{.copy = "another"}.write(file));
  relaunch();
  EXPECT_EQ(NetworkFile::read(file)->copy, "another");
  EXPECT_FALSE(migrated());

  fs::remove(file);
  relaunch();
  EXPECT_TRUE(migrated() && hub->selected()->pendingPush);
  EXPECT_EQ(must(read_file(old)), must(read_file(fs::path(old) += ".backup")));

  // "network.json" is still there, so only the flag keeps the network from returning.
  must(hub->remove(*hub->selected()));
  relaunch();
  EXPECT_EQ(listed(), "");
}

}  // namespace
}  // namespace klv::app
