/*
 * Lists the connections of one app, a line for each, with its route, address and bytes moved. The
 * lines are keyed by connection id and read live values, so their figures follow new samples. Long
 * lists are cut short and end with a count of the rest.
 */
#include "apps/desktop/pages/activity/app_rows.h"
#include "apps/desktop/pages/common/formats.h"

namespace klv::app {
namespace {

constexpr size_t maxLines = 25;

// isDirect covers several routes and is asked first. What is left besides local is the VPN and the
// carrier, which share the accent colour.
Color routeColor(const ActivityConnection& connection) {
  if (isDirect(connection.route)) return klvAmber;
  return connection.route == ActivityRoute::local ? Color::secondary : klvAccent;
}

QString routeLabel(const ActivityConnection& connection) {
  // Returns for each route, so a new ActivityRoute needs a case here to keep the end of the
  // function out of reach.
  switch (connection.route) {
    case ActivityRoute::vpn: return QStringLiteral("VPN");
    case ActivityRoute::bypass: return tr("direct · your choice");
    case ActivityRoute::outside: return tr("direct · %@", connection.interface);
    case ActivityRoute::otherTunnel: return tr("other tunnel · %@", connection.interface);
    case ActivityRoute::local: return tr("LAN · %@", connection.interface);
    case ActivityRoute::carrier: return tr("to the server");
  }
  std::unreachable();
}

QString remoteEnd(const ActivityConnection& connection) {
  return connection.remote == "*" ? "* (" + connection.proto + ')'
                                  : connection.remote + ':' + connection.port;
}

View connectionLine(Live<ActivityConnection> connection) {
  const auto moved = [connection] {
    return tr("↓%@ ↑%@", bytes(connection->totalIn), bytes(connection->totalOut));
  };
  // The address is what tells one server from another, so where the line is short the route and the bytes go
  // below it rather than squeeze it. Only an address too long for the whole line gives way, in its middle.
  return flow({row({dot(connection[routeColor]),
                    text(connection[remoteEnd]).elidedInMiddle().font(Font::callout.mono()),
                    when([connection] { return connection->google && isDirect(connection->route); },
                         badge(tr("Reveals your location"), Color::red))},
                   6),
               spacer(4),
               row({text(connection[routeLabel]).lines(1).secondary(),
                    text(moved).lines(1).font(Font::callout.digits()).secondary().rigid()},
                   6)},
              6, 2);
}

}  // namespace

View connectionList(Live<ActivityApp> app) {
  // Copies the first 25 connections at most. The std::min keeps the end iterator within a shorter
  // list, and an empty list gives no lines.
  const auto shown = [app] {
    const auto& all = app->connections;
    return std::vector(all.begin(), all.begin() + std::min(all.size(), maxLines));
  };
  // The sizes are unsigned, so the comparison must come before the subtraction. 27 connections
  // give "and 2 more", and 25 give an empty text.
  const auto more = [app] {
    return app->connections.size() > maxLines ? tr("and %@ more", app->connections.size() - maxLines)
                                              : QString();
  };
  return column({each(shown, &ActivityConnection::id, connectionLine), text(more).secondary()}, 4)
      .font(Font::callout);
}

}  // namespace klv::app
