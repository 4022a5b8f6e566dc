#include "apps/desktop/pages/servers/server_description.h"
#include "apps/desktop/pages/servers/server_pages.h"

namespace klv::app {
namespace {

enum class Use { current, waiting, none };

Use useOf(const NetSummary::Node& node, const NetworkStore& net, const TunnelController& tunnel) {
  // A shared server has the same address in every network that it serves.
  if (!net.tunnelUsesNetwork()) return Use::none;
  const std::optional<ConfigSummary>& pending = tunnel.pending.value();
  const std::optional<ConfigSummary>& chosen = pending ? pending : tunnel.summary.value();
  if (!chosen || chosen->endpointHost != node.host()) return Use::none;
  return pending ? Use::waiting : Use::current;
}

QString headline(Use use, const NetSummary::Node& node) {
  switch (use) {
    case Use::current: return tr("Your internet goes through %@", node.name);
    case Use::waiting: return tr("Switching to %@", node.name);
    case Use::none: break;
  }
  return tr("Use %@ for this computer's internet", node.name);
}

QString explanation(Use use, const NetSummary::Node& node, bool isOn) {
  switch (use) {
    case Use::current:
      return isOn ? tr("Sites see you in %@.", place(node)) : tr("Turn Kalvoren on to use it.");
    case Use::waiting:
      return tr(
          "Ready: it applies the next time you turn Kalvoren on, or tap Switch now on the main screen.");
    case Use::none: break;
  }
  return tr("Sites will see you in %@. The VPN keeps running while it switches.", place(node));
}

}  // namespace

View serverUseCard(const NetContext& context, Live<NetSummary::Node> node) {
  const auto use = [=] { return useOf(node(), *context.net, context.tunnel); };
  const View state =
      symbolLabel([use] { return use() == Use::current ? "checkmark.circle.fill" : "arrow.triangle.branch"; },
                  {text([=] { return headline(use(), node()); }),
                   detail([=] { return explanation(use(), node(), context.tunnel.isOn()); })},
                  [use] { return use() == Use::current ? klvGreen : Color::secondary; });
  const View choose = prominentButton([node] { return tr("Use %@", node->name); },
                                      [node, net = context.net] { net->useForTunnel(node->key); });
  return section(
      tr("This computer"),
      {labeled(state, when([use] { return use() == Use::none; }, choose.enabled(context.idle())))});
}

}  // namespace klv::app
