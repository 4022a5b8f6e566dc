/*
 * Drives the settings tabs as a user would, by typing, clicking and reading the screen, then
 * checks the controller, the preferences or the pasted report. Each test gets a new stage with a
 * connected sample tunnel. Most keep one screen open while the controller changes, which shows
 * that the view follows without being built again.
 */
#include <gmock/gmock.h>

#include "apps/desktop/kit/testing/screen.h"
#include "apps/desktop/pages/settings/app_language.h"
#include "apps/desktop/pages/settings/diagnostic_report.h"
#include "apps/desktop/pages/settings/settings_tabs.h"
#include "apps/desktop/snapshot/sample_tunnel.h"
#include "apps/desktop/snapshot/stage.h"
#include "platform/desktop/preferences.h"

namespace klv::app {
namespace {

using ::testing::ElementsAre;

struct Settings : ::testing::Test {
  // `tunnel` refers into `stage`, so `stage` has to be declared, and thus built, first.
  Snapshot::Stage stage{Snapshot::connectedTunnel()};
  TunnelController& tunnel = stage.tunnel;
};

TEST_F(Settings, AServerIsAddedOnceAndARefusedTextStays) {
  const testing::Screen screen(directAppsSettings(stage.context));
  // The first two entries normalize to the same domain and give one rule, and the third gives
  // another. The last is refused, because an IPv4 prefix ends at 32, so its text and the complaint
  // are what remains on the screen.
  for (const char* typed : {" https://Mail.Example.org/x", "mail.example.org", "1.2.3.4", "10.0.0.0/33"}) {
    ASSERT_TRUE(screen.type("Server", typed) && screen.press("Return"));
  }
  EXPECT_TRUE(screen.sees("That isn't a domain"));
  EXPECT_EQ(screen.control("Server")->value, "10.0.0.0/33");

  // With two rules in the list, removing the address leaves the domain. The size is asserted first
  // because the next line reads element 0.
  ASSERT_TRUE(screen.click("Remove", "1.2.3.4"));
  ASSERT_EQ(tunnel.bypass.value().size(), 1U);
  EXPECT_EQ(tunnel.bypass.value()[0].value, "mail.example.org");
}

TEST_F(Settings, ADirectAppThatIsGoneKeepsItsNameAndGoesBackToTheVPN) {
  // Neither path exists, so the names on the screen have to come from the stored entries. Only the
  // first app has an address that brings up the location warning.
  tunnel.directApps =
      std::vector<DirectApp>{{.path = "/nowhere/maps.desktop", .name = "Maps", .ips = {"8.8.8.8"}},
                             {.path = "/nowhere/editor.desktop", .name = "Editor"}};
  const testing::Screen screen(directAppsSettings(stage.context));
  // The first text, the section's title, is skipped. The five that follow are the two rows, three
  // texts for Maps and two for Editor.
  EXPECT_THAT(screen.texts().mid(1, 5),
              ElementsAre("Maps", "Reveals your location", "Back to VPN", "Editor", "Back to VPN"));
  ASSERT_TRUE(screen.click("Back to VPN", "Maps") && screen.click("Back to VPN", "Editor"));
  EXPECT_TRUE(screen.sees("None: every app goes through the VPN."));
  EXPECT_TRUE(tunnel.directApps.value().empty());
}

TEST_F(Settings, OnlyAnotherLanguageIsStoredAndRelaunches) {
  platform::Preferences& preferences = *stage.desktop.preferences;
  int relaunches = 0;
  stage.context.relaunch = [&] { ++relaunches; };
  // Each choice opens a new screen, so the picker starts from what is stored by then, as it would
  // after a real relaunch.
  const auto choose = [&](const QString& language) {
    const testing::Screen screen(generalSettings(stage.context));
    EXPECT_TRUE(screen.click("Language") && screen.click(language));
    return preferences.texts("AppleLanguages");
  };
  // "de-DE" reads as System, so choosing System changes nothing. Russian then stores "ru" for the
  // first relaunch, and going back to System removes the list for the second.
  ASSERT_TRUE(preferences.setTexts("AppleLanguages", {"de-DE"}));
  EXPECT_THAT(choose("System"), ElementsAre("de-DE"));
  EXPECT_THAT(choose("Русский"), ElementsAre("ru"));
  EXPECT_THAT(choose("System"), ElementsAre());
  EXPECT_EQ(relaunches, 2);
}

TEST_F(Settings, TheConnectionTabFollowsTheControllerWhereverItChanges) {
  const testing::Screen screen(connectionSettings(stage.context));
  EXPECT_TRUE(screen.sees("internet stops until it is back"));
  // The controller is changed directly, not through the tab, and the explanation must still
  // follow. In this state the new mode alone doesn't bring up the reconnect offer.
  tunnel.killSwitch = KillSwitch::always;
  EXPECT_TRUE(screen.sees("The VPN starts by itself"));
  EXPECT_FALSE(screen.sees("Some changes apply after a reconnect"));

  tunnel.pendingRestart = true;
  EXPECT_TRUE(screen.control("Reconnect Now")->enabled);
  // A disabled button and a missing one are told apart: turning the VPN off only disables it, and
  // clearing `pendingRestart` takes the whole section away.
  tunnel.status = TunnelStatus::disconnected;
  EXPECT_FALSE(screen.control("Reconnect Now")->enabled);
  tunnel.pendingRestart = false;
  EXPECT_FALSE(screen.control("Reconnect Now"));
}

TEST_F(Settings, SystemSettingsAreOfferedOnlyWhileThePermissionIsMissing) {
  const testing::Screen screen(advancedSettings(stage.context));
  const std::pair<ExtensionState::Kind, bool> cases[] = {
      {ExtensionState::active, false},
      {ExtensionState::notInstalled, true},
      {ExtensionState::needsApproval, true},
      {ExtensionState::failed, true},
  };
  // One screen goes through all the states, so the button has to change in place, first disabled
  // and then enabled.
  for (const auto& [kind, offered] : cases) {
    tunnel.extensionState = ExtensionState(kind);
    EXPECT_EQ(screen.control("Open System Settings…")->enabled, offered) << kind;
  }
}

TEST_F(Settings, TheReportHoldsStatesAndCounts) {
  // 0.0429 s is 42.9 ms, and the report cuts it to 42. The quotes in the failure check the
  // escaping, and the one rule must show up as a count without its domain.
  tunnel.latency = 0.0429;
  tunnel.extensionState = ExtensionState(ExtensionState::failed, "said \"no\"");
  tunnel.bypass = std::vector<BypassRule>{{.value = "bank.example"}};
  const testing::Screen screen(advancedSettings(stage.context));
  ASSERT_TRUE(screen.click("Copy Report"));
  EXPECT_TRUE(screen.sees("Copied"));
  // The first two lines hold the app's version and the system's, which vary with the build and the
  // machine, so they are skipped. Status 3 is the connected state of the sample tunnel.
  EXPECT_THAT(
      pastedText()->split(u'\n').mid(2),
      ElementsAre(R"x(status: 3, extension: failed("said \"no\""))x",
                  "transport: tls, kill switch: whileConnected", "node: node1, silent: false, latency: 42 ms",
                  "direct apps: 0, server rules: 1", "events:"));
}

TEST_F(Settings, TheReportLeavesOutAServerThatIsNamedAfterItsAddress) {
  // The IPv4 address and the domain are forms that `normalize` accepts. The IPv6 address is known
  // by its colons.
  for (const QString name : {"203.0.113.10", "vps.example.net", "2001:db8::7"}) {
    ConfigSummary summary = Snapshot::sampleConfig();
    summary.nodeName = name;
    tunnel.summary = summary;
    // The name is put into the error as well, since the report has to clean both places.
    tunnel.lastError = "Couldn't reach " + name;
    const QString report = DiagnosticReport::make(tunnel);
    EXPECT_TRUE(report.contains("node: -,") && !report.contains(name)) << report.toStdString();
  }
}

}  // namespace
}  // namespace klv::app
