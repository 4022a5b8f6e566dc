/*
 * Builds the status page. An error and the lockout notice come first when they apply, followed by
 * either the setup steps or the full status: connection, configuration, exit location, privacy and
 * the main settings. The sections read the controller through callbacks and so stay current, and
 * their buttons call back into it or into the page's `StatusActions`.
 */
#include "apps/desktop/pages/status/status_page.h"

#include "apps/desktop/pages/common/reconnect_note.h"
#include "apps/desktop/pages/common/status_text.h"
#include "apps/desktop/pages/common/throughput.h"

namespace klv::app {
namespace {

View errorSection(TunnelController& tunnel) {
  return section({labeled(label("exclamationmark.triangle.fill", tunnel.lastError).color(Color::red),
                          button(tr("Dismiss"), [&] { tunnel.dismissError(); }))});
}

/// The switch is off by now, so it cannot lift the lock.
View lockSection(TunnelController& tunnel) {
  return section({labeled(label("lock", tr("Internet is paused until the VPN is back.")),
                          button(tr("Turn VPN Off"), [&] { tunnel.disconnect(); }))});
}

View stateSection(const Environment& env) {
  TunnelController& tunnel = env.tunnel;
  const auto connected = [&] { return tunnel.isConnected(); };
  const View shield =
      symbol([=] { return connected() ? "lock.shield.fill" : "shield.slash"; })
          .font(Font{31})
          .color([&] {
            // A silent server is tested first because the tunnel can count as connected at the
            // same time. Amber must win then, or the shield would look as if all were well.
            return tunnel.nodeSilent ? klvAmber : tunnel.isConnected() ? klvAccent : Color::secondary;
          })
          .width(40);
  const View lines = column({text([&] { return StatusText::title(tunnel); }).font(Font::title),
                             text([&] { return StatusText::detail(tunnel); }).secondary()});
  // Throughput is shown only while connected.
  return section({
      row({shield, lines}, 14).padding(0, 6),
      when(connected, throughput(env).padding(0, 4)),
  });
}

View configSection(const Environment& env, const StatusActions& actions) {
  TunnelController& tunnel = env.tunnel;
  // The row gets a live summary, so its detail follows if the waiting configuration is replaced.
  const auto pendingRow = [&](Live<ConfigSummary> pending) {
    return labeled(
        symbolLabel("arrow.triangle.swap",
                    {text(tr("Ready to switch to your network")), detail(pending[pendingText])}, klvAccent),
        prominentButton(tr("Switch Now"), [&] { tunnel.switchToPending(); }));
  };
  // Chooses the network to show on click: the active one, or else the one being added if the list
  // is empty, or else the first. With networks A and B and neither active, A opens. The test for
  // an empty list has to come before `front()`, which needs an element.
  const auto openNetwork = [actions, &hub = env.hub] {
    const auto& networks = hub.networks.value();
    actions.openNetwork(*(hub.active()       ? hub.active()
                          : networks.empty() ? hub.adding.value()
                                             : networks.front()));
  };
  const View handMade =
      navRow("exclamationmark.triangle", tr("Running on a hand-made config"),
             tr("Add this server to your network and use it, so the VPN is managed there."), openNetwork);
  // At most one of the two rows shows. A waiting configuration wins. Without one, the note about a
  // hand-made configuration appears, unless the current configuration belongs to a network.
  return section({with(tunnel.pending, pendingRow, when(!Condition(tunnel.configIsNetwork), handMade))});
}

View placeSection(const TunnelController& tunnel, Live<ConfigSummary> summary) {
  // The country serves as the headline where it is known, and otherwise the server's name takes
  // its place. The line below gives the name and the host in either case.
  const View lines =
      column({text([summary] { return summary->countryName().value_or(summary->nodeName); }),
              detail([summary] { return tr("Server %@ · %@", summary->nodeName, summary->endpointHost); })},
             2);
  const View ping =
      row({dot([&] { return pingColor(tunnel); }, 7), text([&] { return pingText(tunnel); })}, 5)
          .font(Font::body.digits())
          .secondary()
          .help(tr("Round trip to the server through the VPN"));
  // The ping is measured through the VPN, so it is hidden while there is no connection.
  return section(tr("You appear in"),
                 {labeled(row({text(summary[&ConfigSummary::flag]).font(Font{24}).rigid(), lines}, 10),
                          when([&] { return tunnel.isConnected(); }, ping))});
}

QString locationDetail(const TunnelController& tunnel) {
  // No signals means that no check has run. This has to be handled first, or zero problems would
  // read as "Everything matches your exit".
  if (tunnel.locationSignals.value().empty()) return tr("Not checked yet");
  const size_t problems = tunnel.locationSettingProblems().size();
  return problems > 0 ? tr("%@ settings reveal your location", problems) : tr("Everything matches your exit");
}

}  // namespace

View statusPage(const Environment& env, const StatusActions& actions) {
  TunnelController& tunnel = env.tunnel;
  // Only the parts that depend on an optional value or a condition are wrapped in `with` or
  // `when`. The place section, for one, is absent while there is no summary to describe.
  const View status = group({
      stateSection(env),
      configSection(env, actions),
      when([&] { return tunnel.killSwitchModeOutdated(); }, reconnectNote(tunnel)),
      with(tunnel.summary, [&](Live<ConfigSummary> summary) { return placeSection(tunnel, summary); }),
      section(tr("Privacy"), {navRow(
                                 "location.slash", tr("Location check"),
                                 [&] { return locationDetail(tunnel); }, actions.openLocation)}),
      section({
                  valueRow(tr("If the VPN drops"), [&] { return shortText(tunnel.killSwitch.value()); }),
                  valueRow(tr("Connection mode"), [&] { return shortText(tunnel.transport.value()); }),
              })
          .footer(trailing({button(tr("Change in Settings…"), env.openSettings)})),
  });
  // `setupSection` and `status` are alternatives, chosen by `needsSetup`, while the error and the
  // lockout notice can stand above either. The location audit starts when the page appears, and
  // until it has results the privacy row says "Not checked yet".
  return form({when(tunnel.lastError, errorSection(tunnel)),
               when([&] { return isLockedOut(tunnel); }, lockSection(tunnel)),
               when([&] { return needsSetup(tunnel); }, setupSection(env, actions), status)})
      .onAppear([&] { tunnel.auditLocation(); });
}

}  // namespace klv::app
