/*
 * Lets requests work the tunnel controller and read it back as one JSON snapshot. Commands set a
 * property or call the controller; those that return a task are answered when it ends, the others
 * as soon as the call returns. Settings such as the transport and the bypass rules answer null, so
 * a test sees their effect through tunnel.state.
 */
#include "apps/desktop/model/tunnel/tunnel_controller.h"
#include "tests/driver/commands.h"

namespace klv::testing {
namespace {

using namespace app;
using Request = const QJsonValue&;

// The list must name the enumerators in order of value, from 0 and without gaps: a status of 3
// picks "connected". A new enumerator needs its name at the same position, as at requires an index
// within the list.
QString nameOf(auto value, const QStringList& names) { return names.at(std::to_underlying(value)); }

QJsonObject stateOf(const TunnelController& tunnel) {
  QJsonObject directApps;
  // The path is the key, so of two entries with the same path the later one's addresses remain.
  for (const DirectApp& app : tunnel.directApps.value())
    directApps[app.path] = QJsonArray::fromStringList(app.ips);
  QJsonObject location;
  for (const LocationSignal& row : tunnel.locationSignals.value()) location[row.id] = row.detail;
  // Read once, so that the kind and the failure text below come from the same state.
  const ExtensionState extension = tunnel.extensionState;

  return {
      {"status", nameOf(tunnel.status.value(), {"invalid", "disconnected", "connecting", "connected",
                                                "reasserting", "disconnecting"})},
      {"extension", nameOf(extension.kind, {"failed", "unknown", "notInstalled", "needsApproval", "active"})},
      {"extension_failure", extension.failure},
      {"icon", nameOf(tunnel.icon.value(), {"setup", "off", "error", "connecting", "connected", "silent"})},
      {"error", jsonOrNull(tunnel.lastError.value())},
      {"since", jsonOrNull(tunnel.connectedSince.value(), &QDateTime::toSecsSinceEpoch)},
      {"locked", tunnel.lockInForce.value()},
      {"node", jsonOrNull(tunnel.summary.value(), &ConfigSummary::nodeName)},
      {"pending", jsonOrNull(tunnel.pending.value(), &ConfigSummary::nodeName)},
      {"config_name", tunnel.configName.value()},
      {"pending_restart", tunnel.pendingRestart.value()},
      {"update_pending", tunnel.updatePending.value()},
      {"mode_outdated", tunnel.killSwitchModeOutdated()},
      {"received", static_cast<qint64>(tunnel.stats.value().rxBytes)},
      {"figures_current", tunnel.statsCurrent.value()},
      {"answers", tunnel.latency.value().has_value()},
      {"silent", tunnel.nodeSilent.value()},
      {"direct_apps", directApps},
      {"location", location},
  };
}

// The id is taken by value because the handler's temporary string is gone once this task first
// suspends and the handler returns. An id that matches no current problem changes nothing and
// still answers null.
QCoro::Task<> fixLocation(TunnelController& tunnel, QString id) {
  for (const LocationSignal& row : tunnel.locationProblems()) {
    if (row.id == id) co_await tunnel.apply(row.fix.value());
  }
}

}  // namespace

void addTunnelCommands(Driver& driver, TunnelController& tunnel) {
  driver.on("tunnel.state", [&](Request) { return stateOf(tunnel); });
  driver.on("tunnel.activate", [&](Request) { tunnel.activateExtension(); });
  driver.on("tunnel.connect", [&](Request) { return tunnel.connect(); });
  driver.on("tunnel.disconnect", [&](Request) { return tunnel.disconnect(); });
  driver.on("tunnel.reconnect", [&](Request) { tunnel.reconnectNow(); });
  driver.on("tunnel.config",
            [&](Request r) { return tunnel.applyConfig(r["text"].toString(), r["name"].toString()); });
  driver.on("tunnel.transport", [&](Request r) {
    // Any kind but "tls", even a missing one, selects udp.
    tunnel.transport = r["kind"] == "tls" ? TransportKind::tls : TransportKind::udp;
  });
  driver.on("tunnel.kill_switch",
            [&](Request r) { tunnel.killSwitch = killSwitchFrom(r["mode"].toString()).value(); });
  // Replaces the whole list: sending two rules and then one leaves one, and a request without
  // rules clears them.
  driver.on("tunnel.bypass", [&](Request r) {
    std::vector<BypassRule> rules;
    for (const QJsonValue rule : r["rules"].toArray()) rules.push_back({.value = rule.toString()});
    tunnel.bypass = rules;
  });
  driver.on("tunnel.direct",
            [&](Request r) { tunnel.setDirect(r["app"].toString(), "App", r["on"].toBool()); });
  driver.on("tunnel.fix_location", [&](Request r) { return fixLocation(tunnel, r["row"].toString()); });
}

}  // namespace klv::testing
