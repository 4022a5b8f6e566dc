/*
 * Checks the location audit against a baseline in which every setting agrees with an exit in
 * Germany. Each failing case changes a fresh copy of that baseline and looks at the first problem
 * row, so the order of the rows is tested as well. The other tests cover the choice of a zone, the
 * reading of regions and the naming of countries. They use the system's zone table and ICU's
 * names, so both must be present on the machine.
 */
#include "apps/desktop/model/tunnel/location_audit.h"

#include "apps/desktop/support/localization.h"
#include "apps/desktop/support/testing/qt.h"

namespace klv::app {
namespace {

using enum SignalStatus;
using LocationAudit::countryName;
using LocationAudit::targetZone;

/// Nothing gives this machine away, with an exit in Germany.
struct Inputs {
  // Only "de-DE" names a country here; "en" and "zh-Hans" carry no region, so they raise no
  // problem.
  SystemSignals system{.timeZone = "Europe/Berlin",
                       .autoTimeZone = true,
                       .region = "DE",
                       .languages = {"de-DE", "en", "zh-Hans"}};
  TunnelSignals tunnel{.connected = true, .killSwitch = KillSwitch::always, .nodeName = "Frankfurt"};

  // With no time zone given for the exit, the suggested fix falls back to the main zone of DE,
  // Europe/Berlin.
  std::vector<LocationSignal> run() const { return LocationAudit::run(system, tunnel, "DE", std::nullopt); }
};

TEST(LocationAudit, FindsNothingWhenAllMatches) {
  QStringList rows;
  // Only the first 45 characters of a detail are compared, which is why the long texts below stop
  // in the middle of a sentence.
  for (const LocationSignal& row : Inputs().run()) rows << row.id + ": " + row.detail.left(45);
  EXPECT_THAT(rows,
              ::testing::ElementsAre("tunnel: Exits in Germany via Frankfurt. DNS and IPv6 ",
                                     "timezone: Europe/Berlin matches Germany.", "region: Matches Germany.",
                                     "languages: de-DE, en, zh-Hans", "location: Location Services are off.",
                                     "google: Saved home and work places, the country set i"));
  EXPECT_TRUE(LocationAudit::problems(Inputs().run()).empty());
}

TEST(LocationAudit, NamesEachSignalThatGivesTheUserAway) {
  struct Case {
    void (*change)(Inputs&);
    const char* id;
    SignalStatus status;
    std::optional<SignalFix> fix;
    const char* detail;
  };
  const SignalFix berlin{SignalFix::setTimeZone, "Europe/Berlin"};
  // Two cases turn Location Services on. In the first the time zone is still set automatically, so
  // the time zone row comes first and warns although the zone matches. The last case replaces all
  // system settings, which leaves the automatic zone off and lets the location row come first. In
  // the languages case the tags keep their order, while each country is named once and Canada
  // comes before the United States.
  const Case cases[] = {
      {[](Inputs& in) { in.tunnel.connected = false; }, "tunnel", fail, {}, "Off: sites see your real IP."},
      {[](Inputs& in) { in.tunnel.killSwitch = KillSwitch::whileConnected; }, "tunnel", warn,
       SignalFix{SignalFix::killSwitchAlways}, "Exits in Germany. A drop"},
      {[](Inputs& in) { in.tunnel.bypassedGoogle = {"gmail.com", "Chrome"}; }, "bypass", fail,
       SignalFix{SignalFix::openBypass}, "gmail.com, Chrome go outside the VPN"},
      {[](Inputs& in) { in.system.timeZone = "Europe/London"; }, "timezone", fail, berlin,
       "Europe/London is in the United Kingdom."},
      {[](Inputs& in) { in.system.timeZone = "UTC"; }, "timezone", fail, berlin,
       "UTC is in another country."},
      {[](Inputs& in) { in.system.locationServices = true; }, "timezone", warn, berlin,
       "Europe/Berlin matches, but"},
      {[](Inputs& in) { in.system.region = "FR"; }, "region", fail, SignalFix{SignalFix::openLanguageRegion},
       "Set to France."},
      {[](Inputs& in) { in.system.languages = {"en-US", "de-DE", "fr-CA", "es-US"}; }, "languages", fail,
       SignalFix{SignalFix::openLanguageRegion}, "en-US, fr-CA, es-US points to Canada, the United States;"},
      {[](Inputs& in) { in.system = {.timeZone = "Europe/Berlin", .locationServices = true}; }, "location",
       warn, SignalFix{SignalFix::openLocationPrivacy}, "Location Services are on"},
  };
  for (const Case& expected : cases) {
    SCOPED_TRACE(expected.detail);
    Inputs inputs;
    expected.change(inputs);
    // `at` throws when there are no problems, so a change that goes unnoticed fails the test
    // instead of reading past the end.
    const LocationSignal row = LocationAudit::problems(inputs.run()).at(0);
    EXPECT_EQ(row.id, expected.id);
    EXPECT_EQ(row.status, expected.status);
    EXPECT_EQ(row.fix, expected.fix);
    EXPECT_THAT(row.detail.toStdString(), ::testing::StartsWith(expected.detail));
    // Setting problems must be empty exactly when the tunnel row is the problem. The bypass row
    // therefore counts as a setting, although its input is part of the tunnel's signals.
    EXPECT_EQ(LocationAudit::settingProblems(inputs.run()).empty(), row.id == "tunnel");
  }
}

TEST(LocationAudit, TargetsTheExitsZoneThenTheMainOneThenTheFirst) {
  EXPECT_EQ(targetZone("US", "America/Chicago"), "America/Chicago");
  EXPECT_EQ(targetZone("US", "Europe/Berlin"), "America/New_York");
  // GL has no main zone in the list, so the alphabetically first of its zones is expected.
  EXPECT_EQ(targetZone("GL", std::nullopt), "America/Danmarkshavn");
  // An empty table rules out even the preferred zone, since nothing shows that it lies in the
  // country.
  EXPECT_EQ(targetZone("US", "America/Chicago", {}), std::nullopt);
}

TEST(LocationAudit, ReadsRegionsAndNamesCountries) {
  // The "rg" keyword outranks the region in the identifier itself: "uszzzz" gives US, not GB.
  EXPECT_EQ(SystemSignals::regionCode("en_GB@rg=uszzzz"), "US");
  // The underscore inside the keyword's value must not be taken for the start of a region.
  EXPECT_EQ(SystemSignals::regionCode("zh-Hans-CN@calendar=x_y"), "CN");
  EXPECT_EQ(SystemSignals::regionCode("en"), std::nullopt);

  EXPECT_EQ(countryName("QQ"), "QQ");
  // The catalogue is shared by the whole process, so English is put back at the end for the tests
  // that follow. "KR" comes from the list of everyday names and "NL" from ICU.
  installCatalogue("ru", {});
  EXPECT_EQ(countryName("KR"), "Южная Корея");
  EXPECT_EQ(countryName("NL"), "Нидерланды");
  installCatalogue("en", {});
}

}  // namespace
}  // namespace klv::app
