/*
 * Tests the user's stored choices and the summary read from a tunnel's configuration. Preferences
 * are built from JSON text or come with a detached desktop, so each test starts from its own
 * state. Several tests repeat a step on purpose, to show that the second run neither adds anything
 * nor overrides the user.
 */
#include <QJsonArray>
#include <QJsonDocument>

#include "apps/desktop/model/tunnel/config_summary.h"
#include "apps/desktop/model/tunnel/login_item.h"
#include "apps/desktop/model/tunnel/notifier.h"
#include "apps/desktop/model/tunnel/stored_settings.h"
#include "apps/desktop/support/testing/qt.h"
#include "platform/desktop/preferences.h"
#include "platform/desktop/testing/recorded_notifications.h"

namespace klv::app {
namespace {

using ::testing::ElementsAre;

platform::Preferences preferencesOf(const char* json) {
  return platform::Preferences(QJsonDocument::fromJson(json).object());
}

TEST(BypassRule, Normalizes) {
  // A label of 63 characters is the longest accepted; the refused list below puts one more "a" in
  // front to make 64.
  const QString longest = QString(63, 'a') + ".com";
  // A typed address loses its scheme, port, path and query, and its host is put in lower case. The
  // prefix length is read as a number, so "/08" becomes "/8", while "/abc" is dropped like a path.
  // Leading zeros within the address stay as typed.
  const std::pair<QString, QString> rules[] = {
      {"  HTTPS://Bank.Example:8443/login?x=1://y \n", "bank.example"},
      {"10.1.2.3/08", "10.1.2.3/8"},
      {"192.0.2.7/abc", "192.0.2.7"},
      {"192.0.2.7:80/24", "192.0.2.7/24"},
      {"010.0.0.1", "010.0.0.1"},
      {"1.2.3.4.example.com", "1.2.3.4.example.com"},
      {longest, longest},
  };
  for (const auto& [typed, rule] : rules) EXPECT_EQ(BypassRule::normalize(typed), rule);

  // Prefix lengths of 0 and 33 lie just outside the accepted range, and a domain name may not have
  // one at all. The rest are names with a bad or missing part, an IPv6 address, and two names on
  // separate lines.
  for (const QString& typed :
       QStringList{"10.0.0.0/0", "10.0.0.0/33", "10.0.0.0/-8", "10.0.0.0/99999999999", "256.1.2.3",
                   "1..2.3.4", "example.com/24", " ", "localhost", "*.example.com", "example.com.", "a_b.com",
                   "-a.com", "a.c", "a.c0m", "2001:db8::1", "a.com\nb.com", 'a' + longest}) {
    EXPECT_EQ(BypassRule::normalize(typed), std::nullopt) << typed.toStdString();
  }
}

TEST(DirectApp, LearnsOnlyNewPublicAddressesAndKeepsTheLatest) {
  DirectApp app;
  // None of these is a public address: they are private, shared, loopback, link-local, multicast
  // or unspecified, or no complete address at all. One call with all of them must report that
  // nothing was learned.
  EXPECT_FALSE(app.learn({"10.1.2.3", "127.0.0.1", "0.1.2.3", "224.0.0.251", "255.255.255.255",
                          "172.31.255.255", "192.168.1.1", "169.254.1.1", "100.64.0.1", "FE80::1", "ff02::1",
                          "fd00::1", "::1", "::", "*", "1.2.3", ""}));
  EXPECT_TRUE(app.learn({"172.32.0.1", "100.128.0.1", "172.32.0.1", "2001:db8::1"}));
  EXPECT_THAT(app.ips, ElementsAre("172.32.0.1", "100.128.0.1", "2001:db8::1"));
  EXPECT_FALSE(app.learn({"100.128.0.1"}));

  for (int i = 0; i < 254; ++i) app.learn({QString("203.0.113.%1").arg(i)});
  EXPECT_EQ(app.ips.size(), 256);
  EXPECT_EQ(app.ips.first(), "100.128.0.1");
}

TEST(Google, IsRecognizedByDomainNameAndAddress) {
  EXPECT_TRUE(BypassRule{.value = "mail.google.com"}.revealsToGoogle());
  // Ending in the same letters is not enough: the match has to begin at a dot or at the start of
  // the name.
  EXPECT_FALSE(BypassRule{.value = "notgoogle.com"}.revealsToGoogle());
  EXPECT_TRUE((DirectApp{"/a.desktop", "CHROME Beta"}.revealsToGoogle()));
  EXPECT_TRUE((DirectApp{"/a.desktop", "Mail", {"203.0.113.1", "142.251.255.255"}}.revealsToGoogle()));
  EXPECT_TRUE((DirectApp{"/a.desktop", "Mail", {"2A00:1450::1"}}.revealsToGoogle()));
  EXPECT_FALSE((DirectApp{"/a.desktop", "Mail", {"142.252.0.0"}}.revealsToGoogle()));
}

TEST(StoredSettings, ReadWhatTheyCannotDecodeAsTheDefault) {
  // Each entry fails in its own way: a word in the wrong case, a number in place of a name, a rule
  // without an identifier, and an app with only a path and a name.
  auto preferences = preferencesOf(R"({"killSwitch": "ALWAYS", "transport": 2, "bypass": [{"value": "a.com"}],
                                       "directApps": [{"path": "/a", "name": "A"}]})");
  const StoredSettings settings(preferences);
  EXPECT_EQ(settings.killSwitch(), KillSwitch::whileConnected);
  EXPECT_EQ(settings.transport(), TransportKind::udp);
  EXPECT_TRUE(settings.bypass().empty());
  EXPECT_TRUE(settings.directApps().empty());
}

TEST(StoredSettings, ReplacePresetRulesByTheMailAppOnce) {
  auto preferences = preferencesOf(R"({"bypass": [
      {"id": "aaaaaaaa-0000-4000-8000-000000000001", "value": "p.com", "preset": "mail"},
      {"id": "aaaaaaaa-0000-4000-8000-000000000002", "value": "q.com", "preset": null}]})");
  // The second round starts from what the first one stored. It must succeed again, leave the rules
  // alone and not add the mail app twice. The rule with a preset is gone; the one whose preset is
  // null stays, with its identifier in upper case.
  for (int start = 0; start < 2; ++start) {
    EXPECT_TRUE(StoredSettings(preferences).migratePresets());
    EXPECT_EQ(
        QJsonDocument(preferences.value("bypass").toArray()).toJson(QJsonDocument::Compact).toStdString(),
        R"([{"id":"AAAAAAAA-0000-4000-8000-000000000002","value":"q.com"}])");
    EXPECT_THAT(StoredSettings(preferences).directApps(),
                ElementsAre(DirectApp{"/System/Applications/Mail.app", "Mail"}));
  }
}

TEST(ConfigSummary, ReadsWhatItShows) {
  // The text mixes what the parser has to tolerate: Windows line ends, a key in capitals, a
  // comment after a value, stray equals signs, a commented-out address and a key with nothing
  // after it.
  const QString text =
      "[Interface]\r\nADDRESS=10.42.7.23/32 # mine\n[Peer]\nName = Frankfurt\nCountry = nl\n"
      "TimeZone = Europe/Berlin\n==Endpoint = 198.51.100.20:51821\nH1 = 123\n# Address = 10.0.0.2\nAddress "
      "=\n";
  const auto summary = ConfigSummary::parse(text);
  ASSERT_EQ(summary, (ConfigSummary{"10.42.7.23", "198.51.100.20", "Frankfurt", "NL", "Europe/Berlin", false,
                                    true, "10.42.7.1"}));
  EXPECT_EQ(summary->flag(), "🇳🇱");
  EXPECT_EQ(summary->countryName(), "Netherlands");

  // A later line wins over what came before or was derived. A key followed by a space counts as
  // present but empty: it turns TLS on, yet an empty address leaves no summary. An address without
  // an endpoint gives none either.
  EXPECT_EQ(ConfigSummary::parse(text + "NodeAddress = 10.42.0.1")->nodeAddress, "10.42.0.1");
  EXPECT_TRUE(ConfigSummary::parse(text + "TlsEndpoint = ")->hasTLS);
  EXPECT_EQ(ConfigSummary::parse(text + "Address = "), std::nullopt);
  EXPECT_EQ(ConfigSummary::parse("Address = 10.0.0.2"), std::nullopt);

  // The client itself has the address ending in 1 here, so no node address can be derived from it.
  // With no country given, the flag falls back to a globe.
  const auto bare = ConfigSummary::parse("Address = 10.42.7.1\nEndpoint = host");
  ASSERT_EQ(bare, (ConfigSummary{.address = "10.42.7.1",
                                 .endpointHost = "host",
                                 .nodeName = "Exit node",
                                 .nodeAddress = std::nullopt}));
  EXPECT_EQ(bare->flag(), "🌐");
}

TEST(LoginItem, IsTurnedOnAtTheFirstLaunchOnly) {
  const platform::Desktop desktop = platform::detachedDesktop();
  const LoginItem item(desktop);
  item.setUpOnce();
  EXPECT_TRUE(item.isOn());
  // The user's choice to turn it off has to survive the second setup, which finds the mark left by
  // the first.
  item.set(false);
  item.setUpOnce();
  EXPECT_FALSE(item.isOn());
}

TEST(Notifier, PostsNothingWhileOffButStillRemoves) {
  platform::Desktop desktop = platform::detachedDesktop();
  const auto center = std::make_shared<testing::RecordedNotifications>();
  desktop.notifications = center;
  const Notifier notifier(desktop);
  notifier.post("a", "Title", "Body");
  notifier.setEnabled(false);
  notifier.post("b", "Title", "Body");
  // "a" was posted while the switch was on and stays shown, while "b" never reached the centre.
  EXPECT_THAT(center->shown.keys(), ElementsAre("a"));
  notifier.remove("a");
  EXPECT_TRUE(center->shown.empty());
}

}  // namespace
}  // namespace klv::app
