/*
 * Condenses an application's current connections into one summary and into its dealings with
 * Google. Nothing is cached, so the answers change with the list.
 */
#include "apps/desktop/model/activity/activity_app.h"

#include <algorithm>

namespace klv::app {

bool ActivityApp::uses(ActivityRoute route) const {
  return std::ranges::count(connections, route, &ActivityConnection::route) > 0;
}

ActivityApp::Summary ActivityApp::summary() const {
  const bool direct = std::ranges::any_of(connections, isDirect, &ActivityConnection::route);
  // Local and carrier sockets do not weaken a stronger answer: vpn with local is still vpn, and
  // vpn with bypass is mixed. An empty list ends as idle.
  if (uses(ActivityRoute::vpn)) return direct ? Summary::mixed : Summary::vpn;
  if (direct) return Summary::direct;
  if (uses(ActivityRoute::carrier)) return Summary::carrier;
  return uses(ActivityRoute::local) ? Summary::local : Summary::idle;
}

bool ActivityApp::reachesGoogle() const {
  return isGoogleApp || std::ranges::any_of(connections, &ActivityConnection::google);
}

bool ActivityApp::googleDirect() const {
  return std::ranges::any_of(connections, [&](const ActivityConnection& connection) {
    // Both halves must hold for the same connection. A Google address inside the tunnel beside a
    // direct socket to another host does not count, unless the application itself is Google's.
    return isDirect(connection.route) && (connection.google || isGoogleApp);
  });
}

}  // namespace klv::app
