/*
 * Drives the controller through a rig in which the tests set the answers of the VPN, the keychain
 * and the system, and move the clock with pass(). Status changes come in through become(),
 * connect(), comeUp() and drop(), while relaunch() shows what a new run makes of the stored data.
 * The tests then read the controller's properties, the messages and orders the VPN received, the
 * saved profile and the notices shown.
 */
#include "apps/desktop/model/tunnel/testing/controller_rig.h"
#include "platform/desktop/keychain.h"
#include "platform/desktop/preferences.h"

namespace klv::app {
namespace {

using Controller = testing::ControllerRig;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The fixed text for an empty value lets two results be joined: "BerlinOslo" means that Berlin is
// in force and Oslo waits.
QString nodeOf(const QProperty<std::optional<ConfigSummary>>& summary) {
  return summary.value() ? summary.value()->nodeName : "(none)";
}

TEST_F(Controller, KeepsThePrivateKeyInTheKeychainAlone) {
  EXPECT_FALSE(desktop.preferences->text("config")->contains("c2VjcmV0"));
  EXPECT_TRUE(tunnel->holdsConfig(config("Berlin")));
  // Only the key differs here, so holdsConfig() must compare the keys as well as the text.
  EXPECT_FALSE(tunnel->holdsConfig(config("Berlin").replace("c2VjcmV0", "b3RoZXI=")));

  desktop.keychain->available = false;
  relaunch();
  // The summary comes from the text stored without keys, so it can be shown while the keychain is
  // locked.
  EXPECT_EQ(nodeOf(tunnel->summary), "Berlin");
  tunnel->toggle();
  EXPECT_EQ(error(), "Couldn't read the tunnel's key: the keychain is locked");
  // Storing the keys fails first, so the name of the old configuration stays.
  EXPECT_FALSE(tunnel->applyConfig(config("Oslo"), "network:other"));
  EXPECT_EQ(tunnel->configName.value(), "network:home");
  EXPECT_THAT(vpn->orders, IsEmpty());

  desktop.keychain->available = true;
  tunnel->toggle();
  EXPECT_EQ(saved().config, config("Berlin").toStdString());
  EXPECT_EQ(error(), "(none)");
}

TEST_F(Controller, RefusesToStartWithoutAConfigOrAProfile) {
  EXPECT_FALSE(tunnel->applyConfig("Address = 10.0.0.2", "by hand"));
  EXPECT_EQ(error(), "The network produced an invalid tunnel config");
  // The invalid text was turned down before anything was stored, so the earlier configuration can
  // still be started.
  EXPECT_TRUE(tunnel->canConnect());

  // The start depends on a saved profile: when saving fails, no order reaches the VPN.
  vpn->saveResult = fail("disk full");
  tunnel->toggle();
  EXPECT_EQ(error(), "disk full");
  EXPECT_EQ(tunnel->icon, MenuBarIcon::error);
  tunnel->disconnect();
  EXPECT_THAT(vpn->orders, IsEmpty());

  desktop.preferences->remove("config");
  tunnel->toggle();
  EXPECT_EQ(error(), "Import a config first");
  EXPECT_THAT(vpn->orders, IsEmpty());
}

TEST_F(Controller, SavesEachAcceptedLiveChangeButLeavesTheLock) {
  connect();
  tunnel->transport = TransportKind::tls;
  tunnel->setNames("nas 10.42.0.5");
  // The same table a second time sends nothing, so five changes make four messages.
  tunnel->setNames("nas 10.42.0.5");
  tunnel->bypass = std::vector<BypassRule>{{.value = "bank.example"}};
  tunnel->applyConfig(config("Oslo"), "network:home");

  EXPECT_THAT(vpn->messages,
              ElementsAre(R"({"cmd":"transport","value":1})", R"({"cmd":"names","table":"nas 10.42.0.5"})",
                          R"({"cmd":"bypass","rules":["bank.example"]})",
                          ::testing::EndsWith(R"(","transport":1})")));
  EXPECT_EQ(saved(),
            (platform::StartParameters{config("Oslo").toStdString(), 1, {"bank.example"}, "nas 10.42.0.5"}));
  EXPECT_EQ(nodeOf(tunnel->summary), "Oslo");
  EXPECT_EQ(nodeOf(tunnel->pending), "(none)");
  EXPECT_FALSE(tunnel->pendingRestart);
  // The lock from the start is still on, although the new rule means that it is no longer wanted.
  // That difference is what killSwitchModeOutdated() reports.
  EXPECT_TRUE(vpn->profile->includeAllNetworks);
  EXPECT_TRUE(tunnel->killSwitchModeOutdated());
}

TEST_F(Controller, AsksForAReconnectUnlessTheTunnelSaysOk) {
  // None of these counts as consent, not even a 1 in place of true.
  const Result<std::string> replies[] = {fail("not sent"), "", "{}", "[true]", R"({"ok":1})",
                                         R"({"ok":false})"};
  for (const auto& reply : replies) {
    connect();
    ASSERT_FALSE(tunnel->pendingRestart);
    const platform::StartParameters before = saved();
    vpn->commandReply = reply;
    // The switch is flipped in each round, because setDirect() returns early when nothing changes
    // and would send no message.
    tunnel->setDirect("/mail.desktop", "Mail", !tunnel->isDirect("/mail.desktop"), {"203.0.113.7"});
    EXPECT_TRUE(tunnel->pendingRestart);
    EXPECT_EQ(saved(), before);
  }
}

TEST_F(Controller, KeepsARefusedConfigWaitingUntilItReallyRuns) {
  tunnel->killSwitch = KillSwitch::always;
  connect();
  vpn->commandReply = R"({"ok":false,"error":"no TLS"})";
  tunnel->applyConfig(config("Oslo"), "network:home");
  EXPECT_EQ(error(), "Couldn't switch the running tunnel: no TLS");
  tunnel->transport = TransportKind::tls;

  // Neither a start on demand nor a new run of the app changes what the tunnel carries.
  drop();
  // The drop moves Oslo into summary. The start on demand then uses the saved profile, which still
  // holds Berlin, so Oslo goes back to waiting. The refused transport is missing from that profile
  // too, hence the pending restart.
  comeUp();
  EXPECT_TRUE(tunnel->pendingRestart);
  EXPECT_EQ(nodeOf(tunnel->summary) + nodeOf(tunnel->pending), "BerlinOslo");
  relaunch();
  EXPECT_EQ(nodeOf(tunnel->summary) + nodeOf(tunnel->pending), "BerlinOslo");

  tunnel->switchToPending();
  // The end of the old tunnel is what sets off the new start.
  vpn->become({.status = disconnected, .locked = true});
  EXPECT_THAT(vpn->orders, ElementsAre("suspend", "start"));
  comeUp();
  EXPECT_EQ(nodeOf(tunnel->summary) + nodeOf(tunnel->pending), "Oslo(none)");
  EXPECT_TRUE(vpn->profile->isOnDemandEnabled);
  // Reaching connected removes the drop notice, so none is left.
  EXPECT_THAT(notifications->shown, IsEmpty());
}

TEST_F(Controller, ShowsAFailedStartUntilTheTunnelIsUp) {
  tunnel->toggle();
  vpn->become({.status = connecting});
  vpn->become({.status = disconnected, .disconnectError = "no or invalid tunnel config"});
  EXPECT_EQ(error(), "The VPN's config is damaged. Sync the network, then turn the VPN on again.");
  // A start that fails goes from connecting to disconnected. It was never connected, so it is no
  // drop and posts no notice.
  EXPECT_THAT(notifications->shown, IsEmpty());
  comeUp();
  EXPECT_EQ(error(), "(none)");
}

TEST_F(Controller, StopsButSaysSoWhenOnDemandStaysOn) {
  tunnel->killSwitch = KillSwitch::always;
  connect();
  // On demand cannot be switched off if the profile cannot be saved, but the tunnel must be
  // stopped all the same.
  vpn->saveResult = fail("disk full");
  tunnel->toggle();
  EXPECT_THAT(vpn->orders, ElementsAre("stop"));
  EXPECT_EQ(error(), "The VPN may start again by itself: disk full");
}

TEST_F(Controller, WordsTheDropNoticeByTheLockInForce) {
  connect();
  vpn->become({.status = reasserting, .locked = true});
  EXPECT_EQ(notifications->shown["drop"],
            "The VPN is reconnecting | Internet is paused until the VPN is back.");

  // With a rule the system lock is not wanted, so the second notice must not promise that the
  // internet is paused.
  tunnel->bypass = std::vector<BypassRule>{{.value = "bank.example"}};
  connect();
  EXPECT_THAT(notifications->shown, IsEmpty());
  drop();
  EXPECT_EQ(notifications->shown["drop"],
            "The VPN dropped | Apps may go out without the VPN and show your real location.");
}

TEST_F(Controller, OffersANewerExtensionOnceTheTunnelIsDownAndThenReconnects) {
  connect();
  system->extension.bundledVersion = "2";
  system->activationResult = fail("not allowed");
  relaunch();
  // The bundled version differs from the installed one, but the tunnel is on, so the update waits.
  EXPECT_TRUE(tunnel->updatePending);
  EXPECT_EQ(system->activations, 0);

  tunnel->reconnectNow();
  // The lock is still held, yet the update goes ahead because a reconnect was asked for. The
  // tunnel starts again even though the activation fails.
  vpn->become({.status = disconnected, .locked = true});
  EXPECT_EQ(tunnel->extensionState.value(), ExtensionState(ExtensionState::failed, "not allowed"));
  EXPECT_THAT(vpn->orders, ElementsAre("suspend", "start"));
  EXPECT_FALSE(tunnel->updatePending);

  vpn->onHostChange();
  EXPECT_EQ(tunnel->extensionState.value(), ExtensionState::active);
  // The versions still differ at this check, but the update has been offered once and is not
  // offered again in this run.
  EXPECT_EQ(system->activations, 1);
}

TEST_F(Controller, TurnsCountersIntoRates) {
  vpn->statsReply = R"({"handshake_ms": 1500, "rx": 5000000000, "tx": 900})";
  connect();
  // The first sample has nothing to compare with, so both rates are 0. The total does not fit in
  // 32 bits.
  EXPECT_EQ(tunnel->stats.value(), (LiveStats{1.5, 5'000'000'000, 900, 0, 0}));

  vpn->statsReply = "not JSON";
  pass(1s);
  vpn->statsReply = R"({"rx": 5000003000, "tx": 100})";
  pass(1s);
  // The unreadable reply left no sample, so the gap is 2 s: 3000 more bytes make 1500 a second.
  // The sent counter fell from 900 to 100, which gives 0.
  EXPECT_EQ(tunnel->stats.value(), (LiveStats{std::nullopt, 5'000'003'000, 100, 1500, 0}));
  EXPECT_THAT(tunnel->history.value(), ElementsAre(ThroughputSample{0, 0}, ThroughputSample{1500, 0}));

  pass(59s);
  // Two samples and 59 more make 61, so the oldest one, with rates of 0, has gone and the 1500
  // comes first.
  EXPECT_EQ(tunnel->history.value().size(), 60);
  EXPECT_EQ(tunnel->history.value().front().rx, 1500);
  drop();
  EXPECT_EQ(tunnel->stats.value(), LiveStats());
  EXPECT_THAT(tunnel->history.value(), IsEmpty());
  // Both the polling and the probing timer must end with the tunnel.
  EXPECT_EQ(clock.runningTimers(), 0);
}

TEST_F(Controller, ReportsASilentNodeAndItsReturn) {
  // Fills the list to its limit, so that each new event has to push out an old one.
  desktop.preferences->setTexts("diag.events", QStringList(20, "older"));
  connect();
  pass(12s);
  // Silence needs more than 12 s without a reply, so the probe at exactly 12 s does not report it
  // yet.
  EXPECT_FALSE(tunnel->nodeSilent);
  pass(4s);
  EXPECT_EQ(tunnel->silentFor, 16);
  EXPECT_EQ(tunnel->icon, MenuBarIcon::silent);
  EXPECT_EQ(notifications->shown["node"],
            "Berlin isn't responding | Internet is paused until it is back. Your IP stays hidden.");

  system->answering = {Ipv4(10, 42, 0, 1)};
  pass(4s);
  EXPECT_TRUE(tunnel->latency.value());
  EXPECT_EQ(notifications->shown["node"], "Berlin is back | Internet goes through the VPN again.");
  // Two events have pushed out two of the twenty old entries. The last three are therefore one old
  // entry and the two new ones.
  EXPECT_THAT(tunnel->diagnosticEvents().sliced(17), ElementsAre("older", "2026-03-01T09:00:16Z node silent",
                                                                 "2026-03-01T09:00:20Z node answering"));

  system->answering.clear();
  pass(16s);
  drop();
  EXPECT_FALSE(tunnel->nodeSilent);
  // After a drop there is no next node to probe, so the notice stays, while the silent state is
  // cleared.
  EXPECT_TRUE(notifications->shown["node"].startsWith("Berlin isn't responding"));
}

TEST_F(Controller, PromisesNoHiddenAddressWhileARuleKeepsTheLockOff) {
  tunnel->bypass = std::vector<BypassRule>{{.value = "203.0.113.8"}};
  connect();
  pass(16s);
  EXPECT_EQ(notifications->shown["node"],
            "Berlin isn't responding | Apps may go out without the VPN until it is back.");
}

TEST_F(Controller, ProbesTheNewNodeAfterAHotSwitch) {
  connect();
  // Only the node of the later configuration answers, so the first one falls silent.
  system->answering = {Ipv4(10, 42, 1, 1)};
  pass(16s);
  ASSERT_TRUE(tunnel->nodeSilent);
  tunnel->applyConfig(config("Oslo", "10.42.1.1"), "network:home");
  pass(20s);
  EXPECT_TRUE(tunnel->latency.value());
  // The notice about the old node is removed without a word that it is back.
  EXPECT_THAT(notifications->shown, IsEmpty());
}

TEST_F(Controller, LearnsOnlyTheDirectAppsOwnPublicAddressesAndNeverDns) {
  // The first two share their first number and differ in the second, so a connection of the one
  // must not count for the other.
  const platform::ProcessId mail{100, 1}, heirToThePid{100, 2}, browser{200, 1};
  system->processes = {{mail, "/mail.desktop"}, {browser, "/browser.desktop"}};
  tunnel->bypass = std::vector<BypassRule>{{.value = "203.0.113.8"}};
  tunnel->setDirect("/mail.desktop", "Mail", true, {"9.9.9.9", "203.0.113.5"});
  connect();

  // Only the first connection adds an address. The others lead to an address already covered by a
  // rule, a DNS server, a private address, or belong to another process.
  system->connections = {{.key = "1", .process = mail, .remote = "203.0.113.7"},
                         {.key = "2", .process = mail, .remote = "203.0.113.8"},
                         {.key = "3", .process = mail, .remote = "9.9.9.9"},
                         {.key = "4", .process = mail, .remote = "192.168.1.10"},
                         {.key = "5", .process = heirToThePid, .remote = "198.51.100.1"},
                         {.key = "6", .process = browser, .remote = "198.51.100.2"}};
  pass(2s);
  EXPECT_THAT(vpn->messages,
              ElementsAre(R"({"cmd":"bypass","rules":["203.0.113.8","203.0.113.5","203.0.113.7"]})"));

  tunnel->applyConfig(config("Berlin", "10.42.0.1", "203.0.113.7"), "network:home");
  // The learned address is a DNS server in the new configuration, so it leaves the list again.
  EXPECT_THAT(saved().bypass, ElementsAre("203.0.113.8", "203.0.113.5"));
}

TEST_F(Controller, FixesTheTimeZoneAndAuditsAgain) {
  const auto fix = [&](const QString& zone) { tunnel->apply({SignalFix::setTimeZone, zone}); };
  // Not a known zone name, so it is dropped before it reaches the system, and without an error.
  fix("Europe/Berlin; reboot");
  system->timeZoneResult = fail(std::make_error_code(std::errc::operation_canceled));
  fix("Europe/Berlin");
  EXPECT_EQ(error(), "(none)");
  system->timeZoneResult = fail("read-only");
  fix("Europe/Berlin");
  EXPECT_EQ(error(), "Couldn't change the time zone: read-only");
  EXPECT_EQ(system->timeZone, "Europe/London");

  system->timeZoneResult = {};
  tunnel->apply(tunnel->locationSettingProblems().at(0).fix.value());
  // apply() audits again by itself, so the problem is gone without a further call.
  EXPECT_THAT(tunnel->locationSettingProblems(), IsEmpty());
  tunnel->setDirect("/chrome.desktop", "Chrome", true);
  EXPECT_EQ(tunnel->locationSettingProblems().at(0).id, "bypass");
}

TEST_F(Controller, ChangesNothingOutsideAPreview) {
  TunnelController preview(desktop, clock,
                           {.status = connected, .summary = tunnel->summary, .silentFor = 30});
  EXPECT_EQ(preview.icon, MenuBarIcon::silent);
  preview.transport = TransportKind::udp;
  preview.killSwitch = KillSwitch::off;
  preview.bypass = std::vector<BypassRule>{{.value = "bank.example"}};
  preview.setNames("nas 10.42.0.5");
  preview.setDirect("/mail.desktop", "Mail", true);
  preview.toggle();
  preview.activateExtension();

  // The change shows in the preview itself, although nothing is stored.
  EXPECT_TRUE(preview.isDirect("/mail.desktop"));
  EXPECT_THAT(preview.locationSignals.value(), IsEmpty());
  for (const char* key : {"transport", "killSwitch", "bypass", "names.table", "directApps"}) {
    EXPECT_TRUE(desktop.preferences->value(key).isUndefined()) << key;
  }
  // None of these counts can be negative, so a sum of 0 means that each of them is 0.
  EXPECT_EQ(vpn->messages.size() + vpn->orders.size() + system->activations + clock.runningTimers(), 0);
}

}  // namespace
}  // namespace klv::app
