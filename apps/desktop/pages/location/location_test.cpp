/*
 * Checks the location page and the nudge on screens built over a sample tunnel. The tests write
 * signals straight into the tunnel and expect an open screen to follow, so no real audit is
 * needed. Replacing the desktop's settings and building a second screen cover a fix that cannot be
 * opened and a dismissal that has to last.
 */
#include "apps/desktop/kit/testing/screen.h"
#include "apps/desktop/pages/location/location_pages.h"
#include "apps/desktop/snapshot/sample_tunnel.h"
#include "apps/desktop/snapshot/stage.h"
#include "platform/desktop/system_settings.h"

namespace klv::app {
namespace {

struct Location : ::testing::Test {
  // The id doubles as the title, so a test can look for it on the screen. The warning status makes
  // it count as a problem.
  static LocationSignal problem(const QString& id, std::optional<SignalFix> fix = std::nullopt) {
    return {.id = id, .title = id, .status = SignalStatus::warn, .fix = std::move(fix)};
  }

  Snapshot::Stage stage{Snapshot::connectedTunnel()};
  // Refers into the stage, which therefore has to be declared first.
  TunnelController& tunnel = stage.tunnel;
};

TEST_F(Location, TheVerdictFollowsTheAudit) {
  const testing::Screen screen(locationCheckPage(stage.context));
  EXPECT_TRUE(screen.sees("Nothing was checked"));
  EXPECT_FALSE(screen.sees("looks like"));

  tunnel.locationSignals = std::vector<LocationSignal>{{.id = "fine"}};
  EXPECT_TRUE(screen.sees("Your computer looks like it's in the United States"));

  // Opening the bypass page is not an automatic fix, so there is neither a "Fix all" button nor a
  // note about the rest.
  tunnel.locationSignals = std::vector{problem("a"), problem("b", {{SignalFix::openBypass}})};
  EXPECT_TRUE(screen.sees("2 things can give away your location"));
  EXPECT_FALSE(screen.sees("Fix all") || screen.sees("more need a click"));

  // Now one of the two can be fixed automatically, which leaves 1 for the note.
  tunnel.locationSignals = std::vector{problem("a"), problem("b", {{SignalFix::killSwitchAlways}})};
  EXPECT_TRUE(screen.sees("1 more need a click"));
  ASSERT_TRUE(screen.click("Fix all 1"));
  EXPECT_EQ(tunnel.killSwitch, KillSwitch::always);

  EXPECT_TRUE(screen.sees("Check in your browser"));
  tunnel.status = TunnelStatus::disconnected;
  EXPECT_FALSE(screen.sees("Check in your browser"));
}

/// As on a desktop whose settings program is unknown, or not installed.
struct NoSettingsPages : platform::SystemSettings {
  platform::RegionalSettings regional() const override { return {}; }
  QCoro::Task<Result<>> setTimeZone(QString) override { co_return Result<>(); }
  bool canOpen(platform::SettingsPane) const override { return false; }
  void open(platform::SettingsPane) override { ++opened; }
  void openUrl(const QString&) override {}

  int opened = 0;
};

TEST_F(Location, AFixThatThisDesktopCannotOpenIsDisabled) {
  const auto settings = std::make_shared<NoSettingsPages>();
  // Put in place before the screen is built, so that the page works with these settings.
  stage.desktop.settings = settings;
  tunnel.locationSignals = std::vector{problem("region", {{SignalFix::openLanguageRegion}}),
                                       problem("bypass", {{SignalFix::openBypass}})};
  const testing::Screen screen(locationCheckPage(stage.context));
  EXPECT_FALSE(screen.control("Open…", "region")->enabled);
  EXPECT_FALSE(screen.click("Open…", "region"));
  EXPECT_EQ(settings->opened, 0);
  // This fix does not depend on the desktop's settings program, so it stays enabled although
  // canOpen() refuses every pane.
  EXPECT_TRUE(screen.control("Review…", "bypass")->enabled);
}

TEST_F(Location, ADismissedNudgeReturnsOnlyForANewProblem) {
  int opened = 0;
  const auto show = [&] {
    return testing::Screen(column({locationNudge(stage.context, [&] { ++opened; })}));
  };
  tunnel.locationSignals = std::vector{problem("a"), problem("b")};
  {
    const auto screen = show();
    ASSERT_TRUE(screen.click("2 settings reveal your location"));
    ASSERT_TRUE(screen.click("Hide until something new comes up"));
    // Still 1 after both clicks: dismissing must not also count as pressing the row around it.
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(screen.sees("reveal"));
  }
  // A second screen has no state from the first, so what it hides comes from the stored ids.
  const auto screen = show();
  tunnel.locationSignals = std::vector{problem("a")};
  EXPECT_FALSE(screen.sees("reveal"));
  tunnel.locationSignals = std::vector{problem("a"), problem("c")};
  // Once c brings the nudge back, it names a as well, though a was dismissed.
  EXPECT_TRUE(screen.sees("a, c"));
}

}  // namespace
}  // namespace klv::app
