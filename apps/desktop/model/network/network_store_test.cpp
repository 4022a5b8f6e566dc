#include <QThreadPool>

#include "apps/desktop/model/network/testing/hub_rig.h"

namespace klv::app {
namespace {

using QCoro::waitFor;
using testing::eventually;
using ::testing::HasSubstr;
using testing::must;

struct Store : testing::HubRig {
  const NetSummary& summary() const { return *net->summary.value(); }
  std::string error() const { return net->error.value().value_or("(none)").toStdString(); }
  QString exit() const { return tunnel->summary.value().value().nodeName; }
  QCoro::Task<bool> nameMyself(const QString& name) {
    return net->setName(name, net->myDevice()->key, {{80, 8000}}, {}, false);
  }
  void reopen() {
    const QString id = *net->networkID.value();
    relaunch();
    net = hub->store(id);
  }

  NetworkHub::Store net = seed("Home");
};

TEST_F(Store, KeepsTheRecoveryPhraseUntilItsWordsAreTypedBack) {
  net = hub->adding;
  ASSERT_TRUE(waitFor(net->create("Work", "Ann", "laptop")));
  const QStringList words = net->recovery.value()->phrase.split(' ');
  for (const QMap<int, QString>& wrong :
       {QMap<int, QString>(), {{0, words[0]}, {5, "?"}}, {{24, ""}}, {{-1, ""}}})
    EXPECT_FALSE(net->confirmRecovery(wrong));
  EXPECT_FALSE(onDisk(*net).recoveryConfirmed);

  EXPECT_TRUE(net->confirmRecovery({{0, " " + words[0].toUpper()}, {23, words[23]}}));
  EXPECT_FALSE(net->recovery.value());
  EXPECT_TRUE(onDisk(*net).recoveryConfirmed);
}

TEST_F(Store, RunsOneOperationAtATimeAndKeepsAnUndeliveredChangePending) {
  serversUp = false;
  auto first = nameMyself("wiki");
  EXPECT_EQ(net->busy.value(), "Saving wiki.internal…");
  EXPECT_FALSE(waitFor(nameMyself("other")));
  EXPECT_TRUE(waitFor(first));
  EXPECT_EQ(net->syncNote.value(), "Saved here; will sync when a node is reachable.");
  EXPECT_EQ(error(), "(none)");

  reopen();
  EXPECT_TRUE(net->pendingPush);
  EXPECT_EQ(net->names.value()->names.size(), 1);
  serversUp = true;
  EXPECT_TRUE(waitFor(net->sync()));
  EXPECT_FALSE(onDisk(*net).pendingPush);

  serversUp = false;
  EXPECT_TRUE(waitFor(net->invite({})));
  EXPECT_EQ(net->lastInvite.value()->note,
            "The node hasn't received it yet (Berlin: timeout). It will on the next sync.");
  EXPECT_TRUE(onDisk(*net).pendingPush);
}

TEST_F(Store, TriesAnInviteAgainUntilANewServerServesTheNetwork) {
  const auto settle = [&](QCoro::Task<bool>& task) {
    EXPECT_TRUE(eventually([&] {
      clock.advance(1s);
      return task.isReady();
    }));
  };
  notServingFor = 3;
  auto invited = net->invite({});
  settle(invited);
  EXPECT_TRUE(net->lastInvite.value()->delivered);
  EXPECT_EQ(syncs, 4);

  // A server that never serves it is not waited for past a few tries.
  notServingFor = 100;
  auto again = net->invite({});
  settle(again);
  EXPECT_FALSE(net->lastInvite.value()->delivered);
  EXPECT_THAT(net->lastInvite.value()->note.value_or("").toStdString(),
              HasSubstr("doesn't serve this network"));
  EXPECT_EQ(syncs, 10);
  notServingFor = 0;
}

//  quiet sync: asks ───────────────────────── answers with the old copy
//  user:              edits, saves, fails to sync
TEST_F(Store, DiscardsALateReplyThatLacksANewerEdit) {
  holdNextSync();
  auto quiet = net->sync(true);
  ASSERT_TRUE(eventually([&] { return syncs == 1; }));
  serversUp = false;
  ASSERT_TRUE(waitFor(net->removeNode(summary().nodes[1])));

  letGo.release();
  EXPECT_FALSE(waitFor(quiet));
  EXPECT_EQ(syncs, 3);
  EXPECT_EQ(summary().nodes.size(), 1);
  EXPECT_TRUE(onDisk(*net).pendingPush);
}

//  quiet sync: asks ──────── saves another admin's change
//  user:              edits ────────────────────────────── has an answer that lacks it
TEST_F(Store, RedoesAnEditThatASyncOvertook) {
  editElsewhere(*net, {{"op", "set_settings"}, {"dns", QJsonArray{"9.9.9.9"}}});
  auto quiet = net->sync(true);
  // Its reply now waits in the event queue, ahead of the edit's.
  QThreadPool::globalInstance()->waitForDone();
  serversUp = false;
  EXPECT_TRUE(waitFor(nameMyself("wiki")) && waitFor(quiet));

  reopen();
  EXPECT_EQ(summary().settings.dns, QStringList{"9.9.9.9"});
  EXPECT_EQ(net->names.value()->names.size(), 1);
  EXPECT_TRUE(net->pendingPush);
}

TEST_F(Store, DoesNotComeBackOnceItIsRemoved) {
  editElsewhere(*net, {{"op", "set_settings"}, {"dns", QJsonArray{"9.9.9.9"}}});
  holdNextSync();
  auto quiet = net->sync(true);
  must(hub->remove(*net));
  letGo.release();
  EXPECT_FALSE(waitFor(quiet));
  EXPECT_FALSE(fs::exists(fileOf(*net)));
  EXPECT_EQ(must(list_folder(fileOf(*net).parent_path() / "removed")).size(), 1);
}

TEST_F(Store, ReportsAFileThatCannotBeWrittenOrMoved) {
  const fs::path file = fileOf(*net);
  must(write_atomic(file.parent_path() / "removed", "in the way"));
  EXPECT_THAT(testing::error_of(hub->remove(*net)), HasSubstr("Couldn't remove the network: "));
  EXPECT_EQ(hub->networks.value().size(), 1);

  fs::remove(file);
  fs::create_directory(file);
  EXPECT_FALSE(waitFor(nameMyself("wiki")));
  EXPECT_THAT(error(), HasSubstr("Couldn't save the network: "));
  EXPECT_TRUE(net->names.value()->names.empty());
  EXPECT_EQ(syncs, 0);
}

TEST_F(Store, NeverTakesALockedKeychainForAnEmptyOne) {
  ASSERT_TRUE(waitFor(nameMyself("wiki")) && waitFor(net->useForTunnel()) && waitFor(net->invite({})));
  const QString link = net->lastInvite.value()->link;
  const auto secrets = keychain->secrets;
  serving.reset();
  keychain->available = false;
  reopen();
  EXPECT_EQ(summary().name, "Home");
  EXPECT_FALSE(serving);

  const std::string locked =
      "Couldn't use the keychain: it is locked. Unlock it in your desktop, and Kalvoren goes on.";
  EXPECT_FALSE(waitFor(net->requestAdmin()));
  EXPECT_EQ(error(), locked);
  const NetworkHub::Store adding = hub->adding;
  EXPECT_FALSE(waitFor(adding->create("Work", "Ann", "laptop")));
  EXPECT_FALSE(adding->recovery.value());
  EXPECT_FALSE(waitFor(adding->join(link, "laptop")));
  EXPECT_EQ(adding->error.value(), qstr(locked));

  keychain->available = true;
  EXPECT_EQ(keychain->secrets, secrets);
  EXPECT_TRUE(net->isAdmin());
  EXPECT_EQ(serving.value().size(), 1);
  EXPECT_EQ(error(), "(none)");
  EXPECT_EQ(adding->error.value(), std::nullopt);
}

TEST_F(Store, KeepsTheChosenExitThroughEveryChangeUntilItIsGone) {
  const NetSummary::Node oslo = summary().nodes[1];
  ASSERT_TRUE(waitFor(net->useForTunnel(oslo.key)));
  reopen();
  const auto config = [&] { return must(StoredConfig(desktop).load()).toStdString(); };

  editElsewhere(*net, {{"op", "set_settings"}, {"dns", QJsonArray{"9.9.9.9"}}});
  ASSERT_TRUE(waitFor(net->sync(true)));
  EXPECT_THAT(config(), HasSubstr("DNS = 9.9.9.9"));
  EXPECT_EQ(exit(), "Oslo");

  serversUp = false;
  ASSERT_TRUE(waitFor(net->saveSettings({"8.8.8.8"}, {"udp"})));
  EXPECT_THAT(config(), HasSubstr("DNS = 8.8.8.8"));
  EXPECT_EQ(exit(), "Oslo");
  ASSERT_TRUE(waitFor(net->removeNode(oslo)));
  EXPECT_EQ(exit(), "Berlin");

  // As if the app had quit before the tunnel got that change.
  tunnel->applyConfig(qstr(config()).replace("Berlin", "Oslo"), tunnel->configName);
  serversUp = true;
  reopen();
  ASSERT_TRUE(waitFor(net->sync(true)));
  EXPECT_EQ(exit(), "Berlin");
}

TEST_F(Store, LeavesTheTunnelAndTheForwarderOfAnotherNetworkAlone) {
  ASSERT_TRUE(waitFor(seed("Work", {"Lima"})->useForTunnel()));
  reopen();
  ASSERT_TRUE(waitFor(nameMyself("wiki")));
  EXPECT_EQ(exit(), "Lima");
  EXPECT_TRUE(serving.value().empty());
}

TEST_F(Store, StaysAMemberWhileItsAdminKeyIsNotApproved) {
  keychain->secrets.remove("admin." + *net->networkID.value());
  reopen();
  ASSERT_TRUE(waitFor(net->requestAdmin()));
  const QString code = *net->adminRequestCode.value();
  ASSERT_TRUE(waitFor(net->requestAdmin()));
  EXPECT_EQ(net->adminRequestCode.value(), code);

  EXPECT_TRUE(waitFor(nameMyself("wiki")));
  EXPECT_TRUE(waitFor(net->invite({.role = "guest"})));
  EXPECT_EQ(net->lastInvite.value()->role, "member");
  EXPECT_EQ(summary().invites[0].user, "Ann");
  EXPECT_FALSE(waitFor(net->revokeInvite(summary().invites[0])));
  EXPECT_EQ(error(), "Only an admin can do this.");
}

}  // namespace
}  // namespace klv::app
