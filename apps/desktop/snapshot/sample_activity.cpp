/*
 * Makes up the traffic of five apps and adds up each app's figures from its connections, so that
 * the list and the detail agree. The mail app's connections also give the servers that it was seen
 * to reach, and the tunnel is told to send mail direct with that list.
 */
#include "apps/desktop/snapshot/sample_activity.h"

#include "apps/desktop/model/tunnel/google.h"
#include "apps/desktop/snapshot/sample_network.h"
#include "apps/desktop/support/localization.h"

namespace klv::app::Snapshot {
namespace {

using enum ActivityRoute;

// The interface follows from the route: utun13 for vpn, en0 for the others. Whether the remote is
// Google's is worked out from the address, so a sample row cannot contradict it.
ActivityConnection tcp(const char* id, const char* remote, const char* port, ActivityRoute route, uint64_t in,
                       uint64_t out, double rateIn = 0, double rateOut = 0) {
  const char* interface = route == vpn ? "utun13" : "en0";
  return {id, "TCP", remote, port, interface, route, in, out, rateIn, rateOut, isGoogleAddress(remote)};
}

// The connections of Chrome, for example, add 38,400,000 and 4,100,000 bytes, 42,500,000 in all,
// to its incoming total.
ActivityApp withTraffic(ActivityApp app, std::vector<ActivityConnection> connections) {
  for (const ActivityConnection& connection : connections) {
    app.rateIn += connection.rateIn;
    app.rateOut += connection.rateOut;
    app.totalIn += connection.totalIn;
    app.totalOut += connection.totalOut;
  }
  // Moved last, because the loop above still reads the list.
  app.connections = std::move(connections);
  return app;
}

}  // namespace

// The carrier connection bears the vpn ones, so its figures stay above their sum: 47,800,000 bytes
// in against 44,490,000. Keep it so when a vpn row changes.
ActivityMonitor::Preview sampleActivity() {
  return {{
      withTraffic({.id = "chrome",
                   .name = "Google Chrome",
                   .bundlePath = "/Applications/Google Chrome.app",
                   .isGoogleApp = true},
                  {tcp("c1", "142.250.72.14", "443", vpn, 38'400'000, 1'200'000, 1'420'000, 31'000),
                   tcp("c2", "198.51.100.24", "443", vpn, 4'100'000, 220'000, 120'000, 4'000)}),
      withTraffic({.id = "mail", .name = "Mail", .bundlePath = "/System/Applications/Mail.app"},
                  {tcp("m1", "142.250.141.109", "993", bypass, 2'300'000, 80'000, 42'000, 900),
                   tcp("m2", "198.51.100.56", "993", bypass, 640'000, 30'000)}),
      withTraffic({.id = "slack", .name = "Slack", .bundlePath = "/Applications/Slack.app"},
                  {tcp("s1", "198.51.100.87", "443", vpn, 1'900'000, 310'000, 8'000, 2'100),
                   tcp("s2", "192.168.1.20", "8009", local, 12'000, 9'000)}),
      withTraffic({.id = ActivityApp::tunnelID, .name = tr("Kalvoren tunnel")},
                  {tcp("t1", publicAddress, "51821", carrier, 47'800'000, 2'900'000, 1'610'000, 40'000)}),
      withTraffic({.id = ActivityApp::systemID, .name = tr("System services"), .isSystem = true},
                  {tcp("y1", "*", "", local, 220'000, 18'000, 300, 100),
                   tcp("y2", "198.51.100.132", "5223", vpn, 90'000, 60'000, 50, 40)}),
  }};
}

void sendMailDirect(TunnelController& tunnel) {
  // With the servers that it was seen to reach, as the tunnel would have learned them.
  QStringList seen;
  // Reads the sample again instead of repeating its addresses, so a new mail connection reaches
  // the direct rules too.
  for (const ActivityApp& app : sampleActivity().apps) {
    if (app.id != "mail") continue;
    for (const ActivityConnection& connection : app.connections) seen.append(connection.remote);
  }
  // The id must be the one in the sample, since the tunnel is later asked by that id whether the
  // app goes direct.
  tunnel.setDirect("mail", "Mail", true, seen);
}

}  // namespace klv::app::Snapshot
