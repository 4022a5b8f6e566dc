/*
 * Tests the routing rules on hand-made sockets, then the monitor together with its ledger and
 * groups on a scripted system and a manual clock. The fixture plays the system: a test changes the
 * counters or sockets, advances the clock by one interval and lets the pending work settle before
 * it reads the list. Rates and totals can therefore be checked as exact numbers.
 */
#include "apps/desktop/model/activity/activity_ledger.h"
#include "apps/desktop/model/activity/activity_monitor.h"
#include "apps/desktop/model/tunnel/testing/scripted_system.h"
#include "apps/desktop/support/testing/manual_clock.h"
#include "apps/desktop/support/testing/qt.h"

namespace klv::app {
namespace {

using namespace testing;
using enum ActivityRoute;
using platform::LinkKind;

// The local address is private in all of these sockets, which shows that it does not decide the
// route.
RawConnection via(const QString& interface, LinkKind link, const QString& remote) {
  return {.local = "10.8.0.2", .remote = remote, .interface = interface, .link = link};
}

TEST(RouteRules, OnlyOurInterfaceIsTheVpnAndTheRemoteDecidesWhatIsLocal) {
  const Routing up{"ours"}, down, bypassing{"ours", true};
  // The same private peer is vpn on "ours" but local on "theirs", because the interface is
  // compared before the address. Direct traffic is bypass or outside depending on the flag in
  // Routing alone. The carrier has no interface and still gets its route, so that test has to come
  // first.
  const std::tuple<RawConnection, Routing, std::optional<ActivityRoute>> cases[] = {
      {via("ours", LinkKind::tunnel, "10.8.0.3"), up, vpn},
      {via("theirs", LinkKind::tunnel, "203.0.113.9"), up, otherTunnel},
      {via("theirs", LinkKind::tunnel, "203.0.113.9"), down, otherTunnel},
      {via("theirs", LinkKind::tunnel, "10.8.0.3"), up, local},
      {via("eth0", LinkKind::ordinary, "203.0.113.9"), up, outside},
      {via("eth0", LinkKind::ordinary, "2001:db8::1"), bypassing, bypass},
      {via("eth0", LinkKind::ordinary, "*"), bypassing, local},
      {via("long0", LinkKind::ordinary, "192.168.1.20"), up, local},
      {via("lo", LinkKind::loopback, "127.0.0.1"), up, std::nullopt},
      {via("", LinkKind::ordinary, ""), down, std::nullopt},
      {{.isCarrier = true}, up, carrier},
  };
  for (const auto& [socket, routing, route] : cases) {
    EXPECT_EQ(classify(socket, routing), route)
        << socket.interface.toStdString() << " " << socket.remote.toStdString();
  }

  for (const char* address :
       {"172.16.0.1", "172.31.255.255", "169.254.1.1", "255.255.255.255", "FE80::1", "fd00::1"}) {
    EXPECT_TRUE(isLocalAddress(address)) << address;
  }
  // 172.15 and 172.32 lie just outside the private block. "10.0.0" is not a complete address, and
  // "::" stands for no peer.
  for (const char* address : {"172.15.0.1", "172.32.0.1", "100.64.0.1", "10.0.0", "::"}) {
    EXPECT_FALSE(isLocalAddress(address)) << address;
  }
}

TEST(RouteRules, SocketsWithoutAPeerBecomeOneRecord) {
  const auto socket = [](const QString& remote, const QString& interface, uint64_t in, uint64_t out) {
    return RawConnection{.process = {7},
                         .proto = "UDP",
                         .local = "fe80::12",
                         .remote = remote,
                         .interface = interface,
                         .bytesIn = in,
                         .bytesOut = out};
  };
  // Three of these have no peer, each written differently. "::1" is a real peer and must stay
  // apart.
  const std::vector sockets{socket("", "a", 5, 3), socket("::", "b", 9, 0), socket("::1", "c", 99, 99),
                            socket("0.0.0.0", "ours", 2, 1)};

  const auto folded = mergeUnconnected(sockets, "ours");
  ASSERT_EQ(folded.size(), 2);
  EXPECT_EQ(folded[0].remote, "::1");
  const RawConnection& group = folded[1];
  // The key joins the pid, the protocol and the last piece of "fe80::12". The counts are the
  // largest of each direction, 9 from "b" and 3 from "a", not the sums 16 and 4. The interface is
  // still "ours", although that member moved the least.
  EXPECT_EQ(std::tie(group.key, group.remote, group.interface, group.bytesIn, group.bytesOut),
            std::tuple("7|UDP|12", "*", "ours", 9U, 3U));
  // With no tunnel the busiest member gives the interface: "b" with 9 bytes, ahead of "a" with 8.
  EXPECT_EQ(mergeUnconnected(sockets, std::nullopt)[1].interface, "b");
}

class Monitor : public ::testing::Test {
 protected:
  Monitor() {
    desktop.sockets = system;
    desktop.applications = system;
    system->tunnels["10.42.0.2"] = "ours";
    monitor.tunnelAddress = "10.42.0.2";
    // open returns references into this vector, and tests keep them while they open more. The
    // largest test opens 86 sockets, so no reallocation invalidates them.
    system->connections.reserve(100);
  }
  // Lets pending work finish while the monitor and the clock still exist.
  ~Monitor() override { settle(); }

  /// Of a new process of the application at that path, or of a service.
  RawConnection& open(const QString& app, uint64_t bytesIn = 0) {
    const platform::ProcessId process{++lastPid, 1};
    // A process without an entry belongs to no application and lands under the system services.
    if (!app.isEmpty()) system->processes[process] = app;
    return system->connections.emplace_back(RawConnection{.key = QString::number(lastPid),
                                                          .process = process,
                                                          .remote = "203.0.113.9",
                                                          .interface = "ours",
                                                          .link = LinkKind::tunnel,
                                                          .bytesIn = bytesIn});
  }

  void show() {
    monitor.appear();
    settle();
  }
  void sample() {
    clock.advance(2s);
    settle();
  }

  const ActivityApp& first() const { return monitor.apps.value().at(0); }
  std::pair<double, uint64_t> rateAndTotal() const { return {first().rateIn, first().totalIn}; }
  QString ids() const {
    QStringList all;
    for (const ActivityApp& app : monitor.apps.value()) all << app.id;
    return all.join(' ');
  }

  std::shared_ptr<ScriptedSystem> system = std::make_shared<ScriptedSystem>();
  platform::Desktop desktop = platform::detachedDesktop();
  ManualClock clock;
  ActivityMonitor monitor{desktop, clock};
  int lastPid = 0;
};

TEST_F(Monitor, CountsWhatMovedSinceThePageOpened) {
  using Figures = std::pair<double, uint64_t>;
  RawConnection& old = open("mail", 9'000);
  show();
  // The 9000 bytes from before the page opened are a baseline and do not count.
  EXPECT_EQ(rateAndTotal(), Figures(0, 0));

  old.bytesIn += 1'000;
  open("mail", 3'000);
  sample();
  // The old socket moved 1000 bytes and the new one counts with all its 3000, so 4000 bytes in 2 s
  // make 2000 a second.
  EXPECT_EQ(rateAndTotal(), Figures(2'000, 4'000));

  old.bytesIn = 100;
  sample();
  old.bytesIn = 300;
  sample();
  // The fall to 100 moved nothing but became the new starting point, so 300 adds 200: 100 a
  // second, and 4200 in all.
  EXPECT_EQ(rateAndTotal(), Figures(100, 4'200));
  EXPECT_EQ(first().connections[0].totalIn, 1'200);

  // A sample that fails must not make the sockets look new afterwards.
  const auto connections = std::exchange(system->connections, {});
  sample();
  EXPECT_EQ(first().summary(), ActivityApp::Summary::idle);
  system->connections = connections;
  sample();
  // Had the sockets counted as new, their 300 and 3000 bytes would have been added again.
  EXPECT_EQ(rateAndTotal(), Figures(0, 4'200));

  monitor.disappear();
  show();
  // A new run starts with a new ledger, so the totals are zero again.
  EXPECT_EQ(rateAndTotal(), Figures(0, 0));
}

TEST_F(Monitor, FindsTheTunnelAgainAfterAReconnect) {
  RawConnection& socket = open("mail");
  show();
  // The address inside the tunnel stays while its interface gets a new name, so the name has to be
  // looked up for every sample.
  system->tunnels["10.42.0.2"] = socket.interface = "next";
  sample();
  EXPECT_EQ(first().summary(), ActivityApp::Summary::vpn);
}

TEST_F(Monitor, NoProcessInheritsAnIdentity) {
  RawConnection& socket = open("mail");
  // This process merely carries the tunnel's name. Without isCarrier it must appear as a service,
  // not as the tunnel.
  open("").processName = "com.kalvoren.network.tunnel";
  show();
  EXPECT_EQ(ids(), "mail system");

  // The same pid with another start time is another process. The row for "mail" stays, since it
  // was listed before.
  ++socket.process.startTime;
  system->processes[socket.process] = "chat";
  sample();
  EXPECT_EQ(ids(), "chat mail system");
}

TEST_F(Monitor, ListsApplicationsThenServicesThenTheTunnel) {
  open("").isCarrier = true;
  for (const char* app : {"", "Zebra", "apple", "Mail"}) open(app);
  // Its 50 bytes are older than the page, so this local socket has moved nothing yet and is not
  // listed.
  RawConnection& printing = open("print", 50);
  printing.remote = "192.168.1.20";
  printing.interface = "eth0";
  show();
  EXPECT_EQ(ids(), "apple Mail Zebra system kalvoren.tunnel");

  ++printing.bytesIn;
  sample();
  // The second sample moves nothing. "print" stays because its total since the start counts, not
  // its current rate.
  sample();
  EXPECT_EQ(ids(), "apple Mail print Zebra system kalvoren.tunnel");

  // With the six rows from before this makes 86, which the ledger cuts to 80.
  for (int i = 0; i < 80; ++i) open("app" + QString::number(i));
  sample();
  EXPECT_EQ(monitor.apps.value().size(), ActivityLedger::maxApps);
}

TEST_F(Monitor, SamplesOnlyWhileItIsShownAndCan) {
  // Leaving before anyone came must not upset the count for the two viewers that follow.
  monitor.disappear();
  show();
  show();
  monitor.disappear();
  EXPECT_TRUE(monitor.measuring);
  EXPECT_EQ(clock.runningTimers(), 1);
  monitor.disappear();
  EXPECT_FALSE(monitor.measuring);

  // The monitor refers to this desktop, so the next run gets the new socket table. It cannot be
  // sampled, and the first failure has to end both the timer and the measuring.
  desktop.sockets = platform::detachedDesktop().sockets;
  show();
  EXPECT_FALSE(monitor.measuring);
  EXPECT_EQ(clock.runningTimers(), 0);
}

}  // namespace
}  // namespace klv::app
