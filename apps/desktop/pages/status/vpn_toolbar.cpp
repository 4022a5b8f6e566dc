/*
 * Builds the toolbar's status line and VPN switch. Both read the controller, so the switch shows
 * the tunnel's real state and not merely the last click.
 */
#include "apps/desktop/pages/common/formats.h"
#include "apps/desktop/pages/common/status_text.h"
#include "apps/desktop/pages/status/status_page.h"

namespace klv::app {
namespace {

QString statusLine(const TunnelController& tunnel) {
  QStringList parts{StatusText::title(tunnel)};
  // Place and latency are given only for a connected server that answers. The summary is tested
  // before it is dereferenced, and latency is added only when there is a measurement.
  if (tunnel.isConnected() && !tunnel.nodeSilent && tunnel.summary.value()) {
    parts.append(placeText(*tunnel.summary.value()));
    if (const auto latency = tunnel.latency.value()) parts.append(milliseconds(*latency));
  }
  return dotted(parts);
}

}  // namespace

View vpnToolbar(TunnelController& tunnel) {
  // The value from the toggle is ignored: the controller decides which way to go, and `isOn` then
  // moves the switch.
  const Binding<bool> on([&] { return tunnel.isOn(); }, [&](bool) { tunnel.toggle(); });
  return row({text([&] { return statusLine(tunnel); }).lines(1).font(Font::body.digits()).secondary(),
              toggle(on)
                  .enabled([&] { return canSwitch(tunnel); })
                  .help([&] { return tunnel.isOn() ? tr("Turn VPN Off") : tr("Turn VPN On"); })
                  .accessibleName(tr("VPN"))},
             10)
      .padding(6, 0);
}

}  // namespace klv::app
