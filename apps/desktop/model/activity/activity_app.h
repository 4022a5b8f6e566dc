#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace klv::app {

/// How a connection travels.
enum class ActivityRoute {
  vpn,
  /// Direct, while the tunnel sends some destinations around it.
  bypass,
  /// Direct, although the tunnel sends nothing around it.
  outside,
  /// Direct as far as this network goes: through another VPN.
  otherTunnel,
  local,
  /// The extension's own, which carries the tunnel.
  carrier,
};

constexpr bool isDirect(ActivityRoute route) {
  using enum ActivityRoute;
  return route == bypass || route == outside || route == otherTunnel;
}

/// One socket, or all of a process's sockets that have no peer.
struct ActivityConnection {
  QString id;
  QString proto;
  /// "*" for sockets without a peer.
  QString remote;
  QString port;
  QString interface;
  ActivityRoute route = ActivityRoute::vpn;
  /// Since sampling started.
  uint64_t totalIn = 0;
  uint64_t totalOut = 0;
  /// Bytes a second, between the last two samples.
  double rateIn = 0;
  double rateOut = 0;
  /// Whose address `remote` is.
  bool google = false;

  bool operator==(const ActivityConnection&) const = default;
};

struct ActivityApp {
  enum class Summary { vpn, direct, mixed, local, carrier, idle };

  static inline const QString tunnelID = QStringLiteral("kalvoren.tunnel");
  static inline const QString systemID = QStringLiteral("system");

  /// An application's path, or one of the two above.
  QString id;
  QString name;
  /// `platform::Application::path`, for a real application.
  std::optional<QString> bundlePath;
  bool isSystem = false;
  bool isGoogleApp = false;
  std::vector<ActivityConnection> connections;
  double rateIn = 0;
  double rateOut = 0;
  /// Also of the sockets that are not listed, or no longer.
  uint64_t totalIn = 0;
  uint64_t totalOut = 0;

  bool uses(ActivityRoute route) const;
  Summary summary() const;

  bool reachesGoogle() const;
  /// It does so outside the tunnel.
  bool googleDirect() const;
  bool canChooseRoute() const { return bundlePath && id != tunnelID && id != systemID; }

  bool operator==(const ActivityApp&) const = default;
};

}  // namespace klv::app
