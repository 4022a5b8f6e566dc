#include "apps/desktop/kit/reveal.h"
#include "apps/desktop/pages/common/formats.h"
#include "apps/desktop/pages/common/link_code.h"
#include "apps/desktop/pages/servers/server_pages.h"

namespace klv::app {
namespace {

using Server = NetSummary::Node;

/// Gives the server's answer for as long as that is an `Answer`.
template <class Answer>
auto answerAs(Live<Served> served) {
  return [served] {
    const Answer* answer = std::get_if<Answer>(&served->answer);
    return answer ? std::optional(*answer) : std::nullopt;
  };
}

View shareCodeCard(const NetContext& context, Live<ShareResult> share) {
  const Action forget = [net = context.net] { net->clearShare(); };
  const auto instructions = [share] {
    return tr("They open it in Kalvoren → Servers → Add a shared server. Works once, until %@.",
              dateTimeText(share->expires));
  };
  const Text link = share[&ShareResult::link];
  const View code = linkCode(link,
                             {text(tr("Send this to the other network's admin")), detail(instructions),
                              detail(tr("Shown once: it isn't kept after you leave this page."))},
                             {copyButton(tr("Copy Code"), link), button(tr("Done"), forget)});
  return revealed(code.onDisappear(forget));
}

View networkRow(const NetContext& context, Live<Server> node, Live<ServedNetwork> network) {
  const auto usage = [network] {
    return network->since ? tr("%@ devices · since %@", network->devices, dateText(network->since))
                          : tr("%@ devices", network->devices);
  };
  return settingRow("point.3.connected.trianglepath.dotted", network[&ServedNetwork::name], usage,
                    confirmButton(tr("Stop sharing"), [=] {
                      context.net->unshare(node(), network());
                    }).enabled(context.idle()));
}

View listRows(const NetContext& context, Live<Server> node, Live<Served::List> list) {
  const auto net = context.net;
  const auto others = [=] {
    Served::List networks = list();
    std::erase_if(networks,
                  [&](const ServedNetwork& one) { return one.networkID == net->networkID.value(); });
    return networks;
  };
  const auto code = [=] {
    const std::optional<ShareResult>& share = net->lastShare.value();
    return share && share->node == node->key ? share : std::nullopt;
  };
  const View alone =
      symbolLabel("lock", {text([node] { return tr("Only this network uses %@.", node->name); })});
  const View share = prominentButton(tr("Share with Another Network…"), [=] { net->shareServer(node()); });
  return group({
      each(others, &ServedNetwork::networkID, std::bind_front(networkRow, context, node)),
      when([others] { return others().empty(); }, alone.secondary()),
      with(code, std::bind_front(shareCodeCard, context), trailing({share.enabled(context.idle())})),
  });
}

View answerRows(const NetContext& context, Live<Server> node, Action load, Live<Served> served) {
  const auto failure = [=](Live<Served::Failed> failed) {
    return labeled(text([=] { return tr("Couldn't ask %@: %@", node->name, failed->text); }).secondary(),
                   button(tr("Retry"), load));
  };
  const auto refusal = [node] {
    return tr("Only the person who installed %@ can share it with other networks.", node->name);
  };
  return group({
      with(answerAs<Served::List>(served), std::bind_front(listRows, context, node)),
      with(answerAs<Served::Failed>(served), failure),
      when([served] { return std::holds_alternative<Served::NotOperator>(served->answer); },
           text(refusal).secondary()),
  });
}

}  // namespace

View serverSharingCard(const NetContext& context, Live<Server> node) {
  const auto net = context.net;
  const Action load = [=] { net->loadServed(node()); };
  const auto served = [=] {
    const QMap<QString, Served>& answers = net->served.value();
    return answers.contains(node->key) ? std::optional(answers[node->key]) : std::nullopt;
  };
  const View waiting = row({spinner(), text([node] { return tr("Checking who uses %@…", node->name); })});
  return section(tr("Share with other networks"),
                 {with(served, std::bind_front(answerRows, context, node, load), waiting.secondary())})
      .footer(Text([node] {
        return tr(
            "Another network can use %@ as its exit too. It stays separate: its people can't see yours, and "
            "yours can't see theirs. Their traffic leaves with this server's address.",
            node->name);
      }))
      .onAppear(load);
}

}  // namespace klv::app
