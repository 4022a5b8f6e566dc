/*
 * Tests the server pages, the form for a new server and the helpers that describe one. Each page
 * is opened on its own on the rig's stage, and the tests click, type and read the screen. Stores
 * come from NetworkStore::preview where a fixed state is enough, and from seed() where an action
 * has to change the network. settle() stands between an action and the check of its result.
 */
#include <QTextBoundaryFinder>

#include "apps/desktop/pages/servers/server_description.h"
#include "apps/desktop/pages/servers/server_form.h"
#include "apps/desktop/pages/testing/page_rig.h"

namespace klv::app {
namespace {

using testing::settle;

struct ServerPages : testing::PageRig {
  // Points the home folder at the test's own, so that ~/.ssh/config is the file a test writes
  // there. This has to happen before a form reads it.
  ServerPages() { qputenv("HOME", folder.path().c_str()); }

  // The store needs a summary with at least one server.
  testing::Screen openFirstServer(const NetworkHub::Store& net) {
    return open(net, {NetRoute::node, net->summary.value()->nodes.front().key});
  }

  static QString shareCode(const QString& name) {
    return testing::must(NetCore::call({{"op", "example_share"}, {"name", name}})).value("link").toString();
  }

  /// Its server is the one that the sample tunnel uses.
  const NetSummary sample = Snapshot::previewNetwork();
};

TEST(ServerDescription, PlacesAndPorts) {
  // Only the city of the time zone is kept, with its underscore turned into a space. The last
  // argument stands in for a missing country.
  EXPECT_EQ(whereabouts("NL", "America/Argentina/Buenos_Aires", "?"), "Netherlands · Buenos Aires time");
  EXPECT_EQ(whereabouts({}, "UTC", "?"), "? · UTC time");
  EXPECT_EQ(portLabel("udp://host:443"), "port 443 · TLS, looks like HTTPS");
  EXPECT_EQ(portLabel("tls://host:8443"), "port 8443 · UDP");
}

// Both stores hold the same network, so only the active flag tells them apart.
TEST_F(ServerPages, AServerIsInUseOnlyInTheNetworkThatCarriesTheTunnel) {
  const auto carrier = NetworkStore::preview({.summary = sample, .active = true});
  const auto other = NetworkStore::preview({.summary = sample, .active = false});
  EXPECT_TRUE(openFirstServer(carrier).sees("Your internet goes through node1"));
  EXPECT_TRUE(openFirstServer(other).control("Use node1"));

  stage.tunnel.pending = stage.tunnel.summary.value();
  EXPECT_TRUE(openFirstServer(carrier).sees("Switching to node1"));
  EXPECT_TRUE(openFirstServer(other).control("Use node1"));

  // A waiting configuration counts before the running one: node1 is on offer again although the
  // tunnel's summary still names it.
  stage.tunnel.pending = ConfigSummary{.endpointHost = "elsewhere"};
  EXPECT_TRUE(openFirstServer(carrier).control("Use node1"));
}

TEST_F(ServerPages, NoPoolSmallerThanTheOneInForceIsOffered) {
  const auto net = seed("Home");
  const auto screen = openFirstServer(net);
  // A /20 leaves 12 bits for devices: 4096 addresses less two gives the 4094 on the button.
  ASSERT_TRUE(screen.click("Details") && screen.click("up to 4094") && screen.click("Apply"));
  settle();
  EXPECT_TRUE(screen.sees("/20 (up to 4094 devices)"));
  EXPECT_FALSE(screen.control("up to 254") || screen.control("up to 1022"));

  // A new page starts at 1022, which is no longer on offer.
  const auto again = openFirstServer(net);
  // Applied without a choice, so the stale starting value must not shrink the pool.
  ASSERT_TRUE(again.click("Details") && again.click("Apply"));
  settle();
  EXPECT_TRUE(again.sees("/20 (up to 4094 devices)"));
}

TEST_F(ServerPages, SharingListsTheOtherNetworksAndWaitsForABusyStore) {
  const QString server = sample.nodes.front().key;
  // The first entry is the network being looked at, and the page leaves it out: the 2 devices of
  // Club are listed, the 4 of Home are not. The share result names another server, so there is no
  // code to copy here.
  const Served::List list = {{sample.networkID, "Home", 4}, {"other", "Club", 2}};
  const auto net = NetworkStore::preview({.summary = sample,
                                          .served = {{server, {list}}},
                                          .share = ShareResult{"another server", "klv://share/x"}});
  const auto screen = openFirstServer(net);
  EXPECT_TRUE(screen.sees("2 devices") && !screen.sees("4 devices") && !screen.sees("Copy Code"));

  net->busy = "Syncing…";
  EXPECT_FALSE(screen.control("Stop sharing")->enabled);
  EXPECT_FALSE(screen.control("Share with Another Network…")->enabled);
}

TEST_F(ServerPages, AServerThatCannotBeAskedCanBeAskedAgainAndRemoved) {
  const auto screen = openFirstServer(seed("Home", {"Berlin"}));
  // The answer arrives on its own time, so the screen is checked repeatedly instead of once after
  // settle().
  EXPECT_TRUE(testing::eventually([&] { return screen.sees("Couldn't ask Berlin: "); }));
  EXPECT_TRUE(screen.click("Retry"));

  ASSERT_TRUE(screen.click("Details") && screen.click("Remove") && screen.click("Confirm"));
  settle();
  // With its server gone the page has nothing left to show, and it must go back exactly once.
  EXPECT_TRUE(pops == 1 && screen.texts().empty());
}

TEST_F(ServerPages, AShareCodeThatArrivesReplacesOnlyWhatTheUserHasNotEdited) {
  stage.hub.pendingShare = shareCode("first");
  const auto screen = open(NetworkStore::preview({.summary = sample}), NetRoute::addShared);
  EXPECT_TRUE(screen.sees("first") && screen.sees("Unknown country") &&
              screen.control("Add to Home")->enabled);

  // Nothing has been typed yet, so the newer code takes the field over.
  stage.hub.pendingShare = shareCode("second");
  EXPECT_TRUE(screen.sees("second"));

  // From here on the field is the user's. The join link is no share code, and the third code must
  // not replace it, so the complaint stays and there is no button to add.
  ASSERT_TRUE(screen.type("Share code", "klv://join/typed"));
  stage.hub.pendingShare = shareCode("third");
  EXPECT_TRUE(screen.sees("This isn't a valid share code") && !screen.control("Add to Home"));
}

TEST_F(ServerPages, TheStartOfAShareCodeIsNeverSplitOverTwoLines) {
  const auto screen = open(NetworkStore::preview({.summary = sample}), NetRoute::addShared);
  const QString explanation = screen.texts().filter("They send you a code").value(0);
  const qsizetype start = explanation.indexOf("klv:");
  // indexOf gives -1 when the text is missing, and sliced() must not be called with that.
  ASSERT_GE(start, 0);
  QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, explanation);
  breaks.setPosition(int(start));
  // U+2060 is the word joiner, which forbids a line break and has no width. The explanation has it
  // inside the code, so it is taken out before the comparison.
  EXPECT_EQ(QString(explanation.sliced(start)).remove(QChar(0x2060)), "klv://share/.");
  // The next place where a line may break is the end of the text, so none lies within the code.
  EXPECT_EQ(breaks.toNextBoundary(), explanation.size());
}

TEST_F(ServerPages, AnExpiredShareCodeShowsItsServerAndCannotBeAdded) {
  // Passing an early time as "now" yields a code that has run out long before the test runs.
  const QJsonObject longAgo = {{"op", "example_share"}, {"name", "Lima"}, {"now", 1000}};
  const QString code = testing::must(NetCore::call(longAgo)).value("link").toString();
  const auto net = seed("Home");
  stage.hub.pendingShare = code;
  const auto screen = open(net, NetRoute::addShared);
  EXPECT_TRUE(screen.sees("This code has expired") && screen.sees("Lima"));
  EXPECT_FALSE(screen.control("Add to Home")->enabled);

  // It may also run out while the page is open.
  EXPECT_FALSE(QCoro::waitFor(net->adoptShared(code, {})));
  // The store checks the expiry itself, so adding fails even without the page's disabled button.
  EXPECT_EQ(net->error.value(), "This share code has expired. Ask for a new one.");
}

TEST_F(ServerPages, TheFormFillsItselfFromTheTunnelAndTheSSHConfiguration) {
  const QString host = stage.tunnel.summary.value()->endpointHost;
  fs::create_directory(folder / ".ssh");
  // The second block's HostName is the tunnel's own server, which is how the form finds its port
  // and key file. The first has no HostName, so its alias is also its address.
  const QString config = "Host box\nUser bob\nHost vpn\nHostName " + host + "\nPort 2222\nIdentityFile ~/k\n";
  testing::must(write_atomic(folder / ".ssh/config", config.toStdString()));
  const auto net = seed("Home");

  ASSERT_TRUE(open(net, NetRoute::nodes).click("Add to Network…"));
  // The rig records the route that the click pushed; the form is opened from it.
  const auto screen = open(net, pushed.at(0));
  EXPECT_TRUE(screen.sees("Filled in from your VPN config and ~/.ssh/config."));
  EXPECT_EQ(screen.control("Address")->value, host);
  EXPECT_EQ(screen.control("Port")->value, "2222");
  EXPECT_EQ(screen.control("Key file")->value, "~/k");
  EXPECT_EQ(screen.control("WireGuard interface")->value, "wg-klv0");

  // The spaces are ignored when the block is looked up.
  ASSERT_TRUE(screen.type("Address", " box "));
  EXPECT_EQ(screen.control("User")->value, "bob");
  ASSERT_TRUE(screen.type("Address", "vpn"));
  EXPECT_TRUE(screen.sees("vpn is " + host + " in ~/.ssh/config."));
  ASSERT_TRUE(screen.type("Address", "box"));
  // Without a HostName there is nothing to explain, so the sentence goes away.
  EXPECT_FALSE(screen.sees("in ~/.ssh/config."));

  // A blank address doesn't disable Continue; the refusal comes as the store's error.
  ASSERT_TRUE(screen.type("Address", " ") && screen.click("Continue"));
  settle();
  EXPECT_EQ(net->error.value(), "That isn't an IP address or host name.");
  // The password is still empty, and with this method the form can't go on without one.
  ASSERT_TRUE(screen.click("Password"));
  EXPECT_FALSE(screen.control("Continue")->enabled);
}

TEST_F(ServerPages, AnAliasGoesToSSHAsTypedWithThePortThatItsBlockGives) {
  fs::create_directory(folder / ".ssh");
  // ssh replaces %h with the host as typed, so box becomes box.example.org.
  testing::must(write_atomic(folder / ".ssh/config", "Host box\n  HostName %h.example.org\n  Port 2222\n"));
  const ServerForm fields;
  fields.host.set(" box");
  EXPECT_TRUE(fields.applySSHConfig());
  // So that ssh reads all of its block, jump hosts too.
  EXPECT_EQ(fields.target(), (SSHTarget{.host = "box", .port = 2222}));
  EXPECT_EQ(fields.address(), "box.example.org");
  // The name keeps the leading space that the target drops.
  EXPECT_EQ(fields.details().name, " box");

  fields.host.set("other");
  // No block matches, so nothing is applied and the typed name is the target.
  EXPECT_FALSE(fields.applySSHConfig());
  EXPECT_EQ(fields.target().host, "other");
}

TEST_F(ServerPages, TheLoginHoldsOnlyWhatTheChosenMethodUses) {
  const ServerForm fields;
  fields.host.set(" box\t");
  fields.password.set("secret");
  // Text that isn't purely a number leaves the port unset, and the leading space in the last one
  // is enough for that. The password is set but missing from the target, as its method isn't
  // chosen yet.
  for (const char* notANumber : {"", "ssh", " 2222"}) {
    fields.port.set(notANumber);
    EXPECT_EQ(fields.target(), SSHTarget{.host = "box"});
  }
  fields.port.set("70000");
  fields.keyPath.set("~/k");
  // With the password method the key path drops out, though its field is still filled.
  fields.auth.set(ServerForm::AuthKind::password);
  EXPECT_EQ(fields.target(), (SSHTarget{.host = "box", .port = 70000, .password = "secret"}));
}

TEST_F(ServerPages, SettingsAreSavedAndASyncLeavesTheFieldAlone) {
  const auto net = seed("Home");
  {
    const auto screen = open(net, NetRoute::settings);
    ASSERT_TRUE(screen.type("DNS servers", "9.9.9.9 ,, 8.8.8.8"));
    ASSERT_TRUE(screen.click("Connection mode for everyone") && screen.click("Disguised first"));
    ASSERT_TRUE(screen.click("Save"));
    settle();
    EXPECT_EQ(screen.control("DNS servers")->value, "9.9.9.9 ,, 8.8.8.8");
  }
  // The order carries the preference: disguised first puts tls before udp.
  EXPECT_EQ(net->summary.value()->settings.transports, (QStringList{"tls", "udp"}));
  const auto screen = open(net, NetRoute::settings);
  EXPECT_EQ(screen.control("DNS servers")->value, "9.9.9.9, 8.8.8.8");
  EXPECT_EQ(screen.control("Connection mode for everyone")->value, "Disguised first");
}

}  // namespace
}  // namespace klv::app
