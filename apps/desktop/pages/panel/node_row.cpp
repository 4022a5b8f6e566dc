/*
 * Builds the row for the server of the tunnel's configuration: flag, place and address, plus the
 * ping while the tunnel is connected. The texts are closures that read the tunnel when they are
 * evaluated, so the tunnel has to outlive the view.
 */
#include "apps/desktop/pages/common/status_text.h"
#include "apps/desktop/pages/panel/panel_pages.h"

namespace klv::app {

View nodeRow(const TunnelController& tunnel) {
  // Without a summary a dash takes the place of the node name, so the texts below need no check of
  // their own.
  const auto server = [&] { return tunnel.summary.value().value_or(ConfigSummary{.nodeName = "—"}); };
  const auto flag = [&, server] { return tunnel.summary.value() ? server().flag() : QString(); };
  // A server whose country isn't known goes by its node name.
  const View place = text([=] { return server().countryName().value_or(server().nodeName); }).lines(1);
  const View host =
      text([=] { return tr("Server %@ · %@", server().nodeName, server().endpointHost); }).lines(1);
  const View ping = row({dot([&] { return pingColor(tunnel); }), text([&] { return pingText(tunnel); })}, 4)
                        .font(Font::caption.digits())
                        .secondary()
                        .help(tr("Round trip to the server through the VPN"))
                        .rigid();
  return row({rowIcon("server.rack", flag), column({row({place.font(Font::body.medium()), spacer(),
                                                         when([&] { return tunnel.isConnected(); }, ping)},
                                                        4),
                                                    host.font(Font::caption).secondary()},
                                                   1)},
             10);
}

}  // namespace klv::app
