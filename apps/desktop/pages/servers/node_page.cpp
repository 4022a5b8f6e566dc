#include "apps/desktop/pages/common/formats.h"
#include "apps/desktop/pages/servers/server_description.h"
#include "apps/desktop/pages/servers/server_pages.h"

namespace klv::app {
namespace {

using Server = NetSummary::Node;

constexpr int defaultPoolPrefix = 22;

View summarySection(const NetContext& context, Live<Server> node) {
  const auto reached = [node, net = context.net] { return net->reached.value().value(node->name); };
  const View status = dottedDetail(
      [reached] { return reached().isValid() ? klvGreen : Color::secondary.opacity(0.5); },
      [reached] {
        return reached().isValid() ? tr("Online · synced %@", relative(reached())) : tr("Not reached yet");
      });
  const auto where = [node] { return whereabouts(node->country, node->timeZone, place(node())); };
  return section({serverHeading(
      node[&Server::flag], {text(node[&Server::name]).font(Font::title), text(where).secondary(), status})});
}

View purposeSection(Live<Server> node) {
  const auto exit = [node] {
    return tr("Devices that use %@ appear online from %@, with the address %@.", node->name, place(node()),
              node->host());
  };
  const auto joining = [node] {
    return tr("Invites are redeemed here; new devices get their address from %@.", node->name);
  };
  return section(
      tr("What it does"),
      {
          when(node[&Server::exit], settingRow("globe", tr("Exit to the internet"), exit)),
          settingRow(
              "arrow.left.arrow.right", tr("Connects your devices"),
              tr("Your computers and phones reach each other through it when a direct link isn't possible.")),
          settingRow("envelope", tr("Lets people join"), joining),
      });
}

QString poolText(const Server& node) {
  if (!node.pool) return tr("none");
  const auto prefix = poolPrefix(*node.pool);
  return *node.pool + " (" + (prefix ? tr("up to %@ devices", poolCapacity(*prefix)) : QString()) + ")";
}

QString portsText(const Server& node) {
  QStringList ports;
  for (const QString& endpoint : node.endpoints) ports.append(portLabel(endpoint));
  return ports.join(u'\n');
}

/// The prefix lengths on offer, smallest pool first. A pool only grows.
std::vector<int> poolChoices(const Server& node) {
  std::vector<int> prefixes = {24, 22, 20};
  if (const auto inForce = poolPrefix(node.pool.value_or(QString())))
    std::erase_if(prefixes, [&](int prefix) { return prefix > *inForce; });
  return prefixes;
}

View poolSizeRow(const NetContext& context, Live<Server> node) {
  const auto offered = [node] { return poolChoices(node()); };
  const State<int> wanted(defaultPoolPrefix);
  const Binding<int> prefix([=] { return std::min(wanted(), offered().front()); },
                            [wanted](int chosen) { wanted.set(chosen); });
  const View sizes =
      segmented(choices(prefix, offered, [](int size) { return tr("up to %@", poolCapacity(size)); }));
  const View apply =
      button(tr("Apply"), [=] { context.net->setPool(node(), prefix.get()); }).enabled(context.idle());
  const auto explanation = [node] {
    return tr("How many devices can join through %@. Only grows; existing addresses stay.", node->name);
  };
  return when([offered] { return !offered().empty(); },
              labeled(tr("Room for new devices"), explanation, flow({sizes, apply})));
}

View removalRow(const NetContext& context, Live<Server> node) {
  const auto remove = [=]() -> QCoro::Task<> {
    if (co_await context.net->removeNode(node())) context.pop();
  };
  return settingRow(
      "trash", [node] { return tr("Remove %@ from the network", node->name); },
      tr("For good. Devices that use it switch to another server; the server itself is not wiped."),
      confirmButton(tr("Remove"), remove).enabled(context.idle()));
}

View detailsSection(const NetContext& context, Live<Server> node) {
  return section({disclosure(tr("Details"),
                             {
                                 valueRow(tr("Address in your network"), node[&Server::ip]),
                                 valueRow(tr("Addresses for new devices"), node[poolText]),
                                 valueRow(tr("Connects on"), node[portsText]),
                                 valueRow(tr("Time zone"), [node] { return node->timeZone.value_or("—"); }),
                                 when([net = context.net] { return net->isAdmin(); },
                                      group({poolSizeRow(context, node), removalRow(context, node)})),
                             })});
}

}  // namespace

View nodePage(const NetContext& context, const QString& nodeKey) {
  const auto net = context.net;
  const auto listed = [=] { return net->hasNetwork() ? net->summary.value()->node(nodeKey) : std::nullopt; };
  return with(listed, [=](Live<Server> node) {
    return form({
        summarySection(context, node),
        serverUseCard(context, node),
        purposeSection(node),
        when([net] { return net->isAdmin(); }, serverSharingCard(context, node)),
        detailsSection(context, node),
    });
  });
}

}  // namespace klv::app
