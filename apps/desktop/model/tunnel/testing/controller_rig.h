/*
 * Sets up a real `TunnelController` on scripted parts, for tests to derive from. A test plays the
 * system's side through `comeUp` and `drop`, moves time with `pass`, and then looks at the
 * controller's properties or at what the scripted parts recorded. The desktop and the scripted
 * parts outlast a `relaunch`, so a new controller finds what the old one stored.
 */
#pragma once

#include "apps/desktop/model/tunnel/testing/scripted_system.h"
#include "apps/desktop/model/tunnel/tunnel_controller.h"
#include "apps/desktop/support/testing/manual_clock.h"
#include "apps/desktop/support/testing/qt.h"
#include "platform/desktop/testing/recorded_notifications.h"
#include "platform/desktop/testing/scripted_vpn.h"

namespace klv::testing {

/// A real controller on a scripted system, with a configuration for the node "Berlin" stored.
class ControllerRig : public ::testing::Test {
 protected:
  using enum platform::TunnelStatus;

  // The parts must be in place before `relaunch`, because the controller hooks its callbacks into
  // them as it is constructed.
  ControllerRig() {
    desktop.vpn = vpn;
    desktop.notifications = notifications;
    desktop.extensions = system;
    desktop.tunnelSockets = system;
    desktop.sockets = system;
    desktop.applications = system;
    desktop.settings = system;
    relaunch();
    tunnel->applyConfig(config("Berlin"), "network:home");
  }
  // The controller goes first, and its background work then ends while the parts that it may use
  // still exist.
  ~ControllerRig() override {
    tunnel.reset();
    settle();
  }

  static QString config(const QString& node, const QString& nodeAddress = "10.42.0.1",
                        const QString& dns = "9.9.9.9") {
    return QString(
               "[Interface]\nPrivateKey = c2VjcmV0\nAddress = 10.42.0.2/24\nDNS = %1\n"
               "[Peer]\nName = %2\nCountry = DE\nEndpoint = 198.51.100.20:51821\nNodeAddress = %3\n")
        .arg(dns, node, nodeAddress);
  }

  // `emplace` destroys the old controller before it constructs the new one. The other way round,
  // the old destructor would clear the callbacks that the new one had just set.
  void relaunch() { tunnel.emplace(desktop, clock); }

  /// From the saved profile, as the system does it also on demand.
  void comeUp() {
    // Needs a saved profile, as the lock is taken from it.
    for (const auto status : {connecting, connected}) {
      vpn->become({.status = status, .locked = vpn->profile->includeAllNetworks});
    }
    settle();
  }
  void connect() {
    tunnel->connect();
    comeUp();
    // Leaves a test only the orders that come after the connection.
    vpn->orders.clear();
  }
  void drop() {
    // The lock stays as it was, since losing the tunnel does not lift it.
    vpn->become({.status = disconnected, .disconnectError = "killed", .locked = vpn->state().locked});
  }

  /// Lets each half second's background work end before the next begins.
  void pass(std::chrono::milliseconds span) {
    // Rounds up to whole steps: 1200 ms takes three, and the clock moves by 1500 ms.
    for (; span > 0ms; span -= 500ms) {
      clock.advance(500ms);
      settle();
    }
  }

  const platform::StartParameters& saved() const { return vpn->profile->providerConfiguration; }
  QString error() const { return tunnel->lastError.value().value_or("(none)"); }

  std::shared_ptr<ScriptedVpn> vpn = std::make_shared<ScriptedVpn>();
  std::shared_ptr<RecordedNotifications> notifications = std::make_shared<RecordedNotifications>();
  std::shared_ptr<ScriptedSystem> system = std::make_shared<ScriptedSystem>();
  platform::Desktop desktop = platform::detachedDesktop();
  ManualClock clock;
  std::optional<app::TunnelController> tunnel;
};

}  // namespace klv::testing
