#include "apps/desktop/pages/common/formats.h"
#include "apps/desktop/pages/servers/server_description.h"
#include "apps/desktop/pages/servers/server_pages.h"

namespace klv::app {
namespace {

using Server = NetSummary::Node;

QString describe(const Server& node, const NetworkStore& net) {
  const QDateTime reached = net.reached.value().value(node.name);
  return dotted({whereabouts(node.country, std::nullopt, {}), node.host(),
                 reached.isValid() ? tr("synced %@", relative(reached)) : tr("not reached yet")});
}

View serverRow(const NetContext& context, Live<Server> node) {
  return navRow(
      "server.rack", [node] { return node->flag() + "  " + node->name; },
      [node, net = context.net] { return describe(node(), *net); },
      context.opening({NetRoute::node, node->key}));
}

/// The tunnel's configuration, if it leads to a server that the network does not list.
std::optional<ConfigSummary> outsideServer(const TunnelController& tunnel, const NetSummary& summary) {
  const std::optional<ConfigSummary>& config = tunnel.summary.value();
  const auto isListed = [&](const Server& node) { return node.host() == config->endpointHost; };
  return config && std::ranges::none_of(summary.nodes, isListed) ? config : std::nullopt;
}

View outsideServerSection(const NetContext& context, Live<NetSummary> summary, Live<ConfigSummary> config) {
  const auto explanation = [=] {
    return tr("%@ · your VPN runs through it now, but it isn't part of %@ yet", config->endpointHost,
              summary->name);
  };
  const View server = row({text(config[&ConfigSummary::flag]).font(Font{17}).rigid(),
                           column({text(config[&ConfigSummary::nodeName]), detail(explanation)}, 2)},
                          10, Align::start);
  const View add = prominentButton(tr("Add to Network…"), context.opening(NetRoute::addCurrentServer));
  return section(tr("Your VPN server"), {labeled(server, when(summary[&NetSummary::iAmAdmin], add))});
}

}  // namespace

View nodesPage(const NetContext& context) {
  return with(context.net->summary, [context](Live<NetSummary> summary) {
    const View none =
        text(tr("No servers yet. Adding one installs Kalvoren's server program on it over SSH.")).secondary();
    const View waysToAdd =
        apart(button(tr("Use Someone Else's Server…"), context.opening(NetRoute::addShared)),
              prominentButton(tr("Add a Server…"), context.opening(NetRoute::addServer)));
    return form({
        with([summary, &tunnel = context.tunnel] { return outsideServer(tunnel, summary()); },
             std::bind_front(outsideServerSection, context, summary)),
        column(
            {section(tr("Servers"),
                     {
                         each(summary[&NetSummary::nodes], &Server::key, std::bind_front(serverRow, context)),
                         when([summary] { return summary->nodes.empty(); }, none),
                     }),
             when(summary[&NetSummary::iAmAdmin], waysToAdd)},
            8),
    });
  });
}

}  // namespace klv::app
