/*
 * Puts the tunnel's state into words and colours: a title, a line of detail, the ping, and what
 * the user can do. Each function reads the controller afresh and changes nothing. A silent node is
 * checked before the status, because the tunnel can still count as connected while nothing
 * answers.
 */
#include "apps/desktop/pages/common/status_text.h"

#include "apps/desktop/model/tunnel/tunnel_controller.h"
#include "apps/desktop/pages/common/formats.h"
#include "apps/desktop/support/localization.h"

namespace klv::app {

QString StatusText::title(const TunnelController& tunnel) {
  if (tunnel.nodeSilent) return tr("Not responding");
  switch (tunnel.status) {
    case TunnelStatus::connecting: return tr("Connecting…");
    case TunnelStatus::connected: return tr("Protected");
    case TunnelStatus::reasserting: return tr("Reconnecting…");
    case TunnelStatus::disconnecting: return tr("Turning off…");
    default: return tr("Off");
  }
}

QString StatusText::detail(const TunnelController& tunnel) {
  const std::optional<ConfigSummary>& summary = tunnel.summary.value();
  // Without a config there is no node to name, and the texts below dereference the summary.
  if (!summary) return {};
  // Traffic may get out if the kill switch is off, or if it is on but its lock is not in force.
  // Each text about an interruption must go by this, or it would promise a pause that does not
  // hold.
  const bool mayLeak = tunnel.killSwitch.value() == KillSwitch::off || !tunnel.lockInForce;
  if (tunnel.nodeSilent) {
    const auto seconds = static_cast<qint64>(tunnel.silentFor.value());
    return mayLeak ? tr("%@ hasn't answered for %@ s. Apps may go out without the VPN until it is back.",
                        summary->nodeName, seconds)
                   : tr("%@ hasn't answered for %@ s. Internet is paused; your IP stays hidden.",
                        summary->nodeName, seconds);
  }
  switch (tunnel.status) {
    case TunnelStatus::connecting: return tr("Connecting to %@…", summary->nodeName);
    case TunnelStatus::connected:
      // Names the country if it is known, and otherwise the node.
      return summary->countryCode
                 ? tr("Sites see you in %@", LocationAudit::countryName(summary->countryCode))
                 : tr("Your internet goes through %@", summary->nodeName);
    case TunnelStatus::reasserting:
      return mayLeak ? tr("Apps may go out without the VPN meanwhile")
                     : tr("Internet is paused until it is back");
    case TunnelStatus::disconnecting: return {};
    default:
      // Even with the tunnel off, a lock still in force means a pause and not an exposed location.
      return isLockedOut(tunnel) ? tr("Internet is paused until it is back")
                                 : tr("Sites see your real location");
  }
}

bool needsSetup(const TunnelController& tunnel) { return !tunnel.canConnect(); }

bool canSwitch(const TunnelController& tunnel) {
  // A tunnel that is on can be switched off even when it could not be started again. Turning it on
  // has to wait until a disconnect has finished.
  return tunnel.isOn() || (tunnel.canConnect() && tunnel.status.value() != TunnelStatus::disconnecting);
}

bool isLockedOut(const TunnelController& tunnel) {
  // A tunnel that is busy is left out, since it may be about to connect.
  return tunnel.lockInForce && !tunnel.isConnected() && !tunnel.isBusy();
}

QString pendingText(const ConfigSummary& pending) {
  return tr(
      "This computer becomes %@ via %@. It applies the next time you turn Kalvoren on, or now: the VPN "
      "restarts "
      "for a moment.",
      pending.address, pending.nodeName);
}

QString placeText(const ConfigSummary& summary) {
  // Falls back to the node's name when the country is unknown. Trimming removes the space that an
  // empty flag would leave in front.
  return (summary.flag() + u' ' + summary.countryName().value_or(summary.nodeName)).trimmed();
}

kit::Color pingColor(const TunnelController& tunnel) {
  const std::optional<double> latency = tunnel.latency;
  // An empty optional compares as less than any number, so an unmeasured latency is not amber here
  // and ends up with the accent colour. Measured in seconds, 0.1 is green, 0.2 has the accent and
  // 0.3 is amber.
  if (tunnel.nodeSilent || latency >= 0.3) return kit::klvAmber;
  return latency && *latency < 0.15 ? kit::klvGreen : kit::klvAccent;
}

QString pingText(const TunnelController& tunnel) {
  if (tunnel.nodeSilent) return tr("No answer");
  // Until a latency has been measured, this says only that the node is in use.
  return tunnel.latency.value() ? milliseconds(*tunnel.latency.value()) : tr("In use");
}

}  // namespace klv::app
