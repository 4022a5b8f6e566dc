/*
 * Drives a NameForwarder through what it depends on: sockets on loopback, a clock moved by hand
 * and a tunnel whose status and summary are set directly. A test changes one of these or calls
 * update, and statusOf lets pending work settle before it reads the published text. Calls to the
 * opened ports then show whether that text matches what a peer would meet.
 */
#include "apps/desktop/model/names/name_forwarder.h"

#include <mutex>

#include "apps/desktop/model/names/testing/loopback.h"
#include "apps/desktop/model/tunnel/tunnel_controller.h"
#include "apps/desktop/support/testing/manual_clock.h"
#include "apps/desktop/support/testing/qt.h"
#include "platform/desktop/tunnel_sockets.h"

namespace klv::app {
namespace {

using namespace testing;

/// Gives each public port a free one of 127.0.0.1, which stands for the tunnel's address.
class LoopbackSockets : public platform::TunnelSockets {
 public:
  // By public port, the loopback port last given out. Entries stay when a listener closes, so a
  // later call dials the old port and fails to connect.
  std::map<uint16_t, uint16_t> opened;
  int attempts = 0;
  uint16_t taken = 0;

 private:
  Result<UniqueFd> openEcho(Ipv4) override { return fail("no echo"); }
  Result<UniqueFd> listen(uint16_t port) override {
    const std::scoped_lock lock(mutex_);
    ++attempts;
    if (port == taken) return fail("Address already in use");
    Listener listener;
    opened[port] = listener.port;
    return std::move(listener.socket);
  }

  std::mutex mutex_;
};

class Forwarder : public ::testing::Test {
 protected:
  Forwarder() { desktop.tunnelSockets = sockets; }
  // Runs before the members go, so pending work can settle while the forwarder, clock and tunnel
  // still exist.
  ~Forwarder() override { settle(); }

  static NetNames::Serve named(const QString& name, std::vector<NetNames::Port> ports) {
    return {name, std::move(ports), {"127.0.0.2", "fd00::2"}};
  }

  QString statusOf(const QString& name) {
    settle();
    return forwarder.status.value().contains(name) ? forwarder.status.value().value(name).text() : "(none)";
  }
  Stream call(uint16_t port) { return {sockets->opened[port], Ipv4(127, 0, 0, 2)}; }

  const QString mesh = "127.0.0.1", waiting = "Starts when Kalvoren is on and uses this network";
  std::shared_ptr<LoopbackSockets> sockets = std::make_shared<LoopbackSockets>();
  // Declared before the forwarder, like the clock and the tunnel, since it keeps references to all
  // three and has to be destroyed first.
  platform::Desktop desktop = platform::detachedDesktop();
  ManualClock clock;
  TunnelController tunnel{
      desktop, clock, {.status = TunnelStatus::connected, .summary = ConfigSummary{mesh}}};
  NameForwarder forwarder{desktop, clock, tunnel};
  Listener app;
};

TEST_F(Forwarder, FollowsItsApps) {
  Listener second;
  forwarder.update({named("web", {{80, app.port}, {443, second.port}})}, mesh);
  EXPECT_TRUE(forwarder.status.value().isEmpty());
  EXPECT_EQ(statusOf("web"), "Serving");

  second.socket.reset();
  clock.advance(10s);
  // One silent port is enough to mark the whole name, though its port 80 still has an app.
  EXPECT_EQ(statusOf("web"), "App not running on localhost:" + QString::number(second.port));

  // The first answer is stale by the time that it comes.
  forwarder.update({named("web", {{80, second.port}})}, mesh);
  forwarder.update({named("web", {{80, app.port}})}, mesh);
  EXPECT_EQ(statusOf("web"), "Serving");
  EXPECT_FALSE(call(443));
  // One for 80 and one for 443, both from the first update. Pointing 80 at another app changes the
  // route and keeps the socket.
  EXPECT_EQ(sockets->attempts, 2);

  forwarder.update({}, mesh);
  EXPECT_EQ(statusOf("web"), "(none)");
  EXPECT_FALSE(call(80));
}

TEST_F(Forwarder, KeepsAFailureUntilThePortIsBound) {
  const QString failure = "Couldn't listen on port 443: Address already in use";
  sockets->taken = 443;
  forwarder.update({named("web", {{80, app.port}}), named("safe", {{80, app.port}, {443, app.port}})}, mesh);
  EXPECT_EQ(statusOf("web"), "Serving");
  EXPECT_EQ(statusOf("safe"), failure);

  clock.advance(10s);
  // Read without settling: the tick that starts a new attempt must not blank the old failure
  // meanwhile.
  EXPECT_EQ(forwarder.status.value().value("safe").text(), failure);
  EXPECT_EQ(statusOf("safe"), failure);

  sockets->taken = 0;
  clock.advance(10s);
  EXPECT_EQ(statusOf("safe"), "Serving");
}

TEST_F(Forwarder, ListensOnlyWhileTheTunnelCarriesItsAddress) {
  const std::vector serve{named("web", {{80, app.port}})};
  for (const std::optional<QString>& elsewhere : {std::optional<QString>(), {"10.1.0.2"}}) {
    forwarder.update(serve, elsewhere);
    EXPECT_EQ(statusOf("web"), waiting);
  }
  tunnel.summary = ConfigSummary{"10.1.0.2"};
  EXPECT_EQ(statusOf("web"), "Couldn't listen on port 80: Cannot assign requested address");

  forwarder.update(serve, mesh);
  tunnel.summary = ConfigSummary{mesh};
  // Reasserting still counts as up.
  tunnel.status = TunnelStatus::reasserting;
  EXPECT_EQ(statusOf("web"), "Serving");
  const Stream open = call(80);

  tunnel.status = TunnelStatus::disconnected;
  EXPECT_EQ(statusOf("web"), waiting);
  EXPECT_TRUE(open.ends());
  EXPECT_FALSE(call(80));

  tunnel.status = TunnelStatus::connected;
  EXPECT_EQ(statusOf("web"), "Serving");
  EXPECT_TRUE(call(80));
}

}  // namespace
}  // namespace klv::app
