/*
 * Composes the plain-text report a user can paste when asking for help. `make` reads the
 * controller's states once, writes one line for each group of them and appends the controller's
 * events. The server's name and the last error pass through `withoutAddresses` first, while apps
 * and rules appear only as counts.
 */
#include "apps/desktop/pages/settings/diagnostic_report.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSysInfo>

#include "apps/desktop/model/tunnel/tunnel_controller.h"
#include "apps/desktop/pages/common/formats.h"

namespace klv::app {
namespace {

// The words are fixed English and not translated, so reports read the same in every interface
// language.
QString describe(const ExtensionState& state) {
  switch (state.kind) {
    case ExtensionState::unknown: return "unknown";
    case ExtensionState::notInstalled: return "notInstalled";
    case ExtensionState::needsApproval: return "needsApproval";
    case ExtensionState::active: return "active";
    case ExtensionState::failed: break;
  }
  // JSON does the quoting, which keeps quotes and line breaks in the failure from breaking the
  // report's line. A document can't hold a bare string, so it is wrapped in an array and the
  // brackets are cut off: ["said \"no\""] ends up as failed("said \"no\"").
  const QString list = QJsonDocument(QJsonArray{state.failure}).toJson(QJsonDocument::Compact);
  return "failed(" + list.sliced(1).chopped(1) + ")";
}

/// A server that was given no name is called by the address at which it was installed. That may be another
/// form than the one in the configuration.
bool isNamedAfterAddress(const ConfigSummary& summary) {
  // `normalize` recognizes domains and IPv4 addresses. The colons catch IPv6: "2001:db8::7" has
  // three, while a name such as "Home: attic" has one and stays.
  const QString name = summary.nodeName.trimmed();
  return name == summary.endpointHost || BypassRule::normalize(name) || name.count(u':') > 1;
}

QString withoutAddresses(QString text, const std::optional<ConfigSummary>& summary) {
  if (!summary) return text;
  // A name that the user chose is kept, as "node1" is. The name goes before the host, since
  // replacing the host first could break up a longer name that contains it.
  if (isNamedAfterAddress(*summary)) text.replace(summary->nodeName, "-");
  return text.replace(summary->endpointHost, "-");
}

}  // namespace

QString DiagnosticReport::release() { return KLV_VERSION; }

QString DiagnosticReport::version() {
  return QStringLiteral("%1 (%2)").arg(release(), ifEmpty(KLV_BUILD, "?"));
}

// Latency is held in seconds and cut to whole milliseconds: 0.0429 becomes "42 ms". The status is
// written as its enum number, so reordering `TunnelStatus` changes what a report means. Without a
// summary the node is "-".
QString DiagnosticReport::make(const TunnelController& tunnel) {
  const std::optional<ConfigSummary>& summary = tunnel.summary.value();
  const std::optional<double> latency = tunnel.latency;
  QStringList lines{
      "Kalvoren " + version(),
      QStringLiteral("%1 (Linux %2)").arg(QSysInfo::prettyProductName(), QSysInfo::kernelVersion()),
      QStringLiteral("status: %1, extension: %2")
          .arg(static_cast<int>(tunnel.status.value()))
          .arg(describe(tunnel.extensionState)),
      QStringLiteral("transport: %1, kill switch: %2")
          .arg(tunnel.transport.value() == TransportKind::udp ? "udp" : "tls",
               rawValue(tunnel.killSwitch.value())),
      QStringLiteral("node: %1, silent: %2, latency: %3")
          .arg(summary ? withoutAddresses(summary->nodeName, summary) : "-",
               tunnel.nodeSilent ? "true" : "false",
               latency ? QString::number(static_cast<qint64>(*latency * 1000)) + " ms" : "-"),
      QStringLiteral("direct apps: %1, server rules: %2")
          .arg(tunnel.directApps.value().size())
          .arg(tunnel.bypass.value().size()),
  };
  if (const auto& error = tunnel.lastError.value())
    lines.append("last error: " + withoutAddresses(*error, summary));
  lines.append("events:");
  return (lines + tunnel.diagnosticEvents()).join(u'\n');
}

}  // namespace klv::app
