/*
 * Builds the card that says whether this computer's internet goes through the network, and offers
 * to switch to it. Everything on it hangs on tunnelUsesNetwork, asked anew by each text, icon and
 * colour function, so the card changes as a whole when the tunnel moves. inUse words the one state
 * and offer the other.
 */
#include "apps/desktop/pages/network/network_pages.h"

namespace klv::app {
namespace {

// Points into the summary's own list, so the result is good only while that summary lives
// unchanged. Null means that no server is an exit.
const NetSummary::Node* firstExit(const NetSummary& summary) {
  const auto found = std::ranges::find_if(summary.nodes, &NetSummary::Node::exit);
  return found == summary.nodes.end() ? nullptr : &*found;
}

QString offer(const NetSummary& summary) {
  const NetSummary::Node* exit = firstExit(summary);
  if (!exit) return tr("%@ has no exit server yet.", summary.name);
  return tr("Sites would see you in %@ via %@. The VPN keeps running while it switches.",
            LocationAudit::countryName(exit->country), exit->name);
}

QString inUse(const NetSummary& summary, bool switching) {
  const QString rest =
      switching
          ? tr("Switching: tap Switch now on the main screen, or it applies when you next turn Kalvoren on.")
          : tr("Other networks stay available to switch to.");
  // The address is left out when the summary has no device for this computer.
  const auto device = summary.myDevice();
  return device ? tr("This computer is %@ here.", device->ip) + u' ' + rest : rest;
}

}  // namespace

View internetCard(const NetContext& context, Live<NetSummary> summary) {
  const auto net = context.net;
  const auto carries = [net] { return net->tunnelUsesNetwork(); };
  const auto headline = [=] {
    return carries() ? tr("This computer's internet goes through %@", summary->name)
                     : tr("Use %@ for this computer's internet", summary->name);
  };
  // The tunnel is held by reference and must outlive the card. A pending value means the switch
  // has not taken effect yet.
  const auto explanation = [=, &tunnel = context.tunnel] {
    return carries() ? inUse(summary(), tunnel.pending.value().has_value()) : offer(summary());
  };
  return section(
      tr("This computer"),
      {labeled(symbolLabel([=] { return carries() ? "globe" : "globe.badge.chevron.backward"; },
                           {text(headline), detail(explanation)},
                           [=] { return carries() ? klvAccent : Color::secondary; }),
               when([=] { return !carries() && firstExit(summary()); },
                    prominentButton(tr("Use"), [net] { net->useForTunnel(); }).enabled(context.idle())))});
}

}  // namespace klv::app
