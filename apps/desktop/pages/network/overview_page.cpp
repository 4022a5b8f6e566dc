/*
 * Builds the overview page of a network as a form of cards fed by one live summary. The text
 * functions at the top turn the summary, or the list of names, into single lines that the rows
 * show, so a row's wording follows the data. The heading reports trouble and offers a sync, the
 * navigation rows open further pages through context.opening, and the access section asks the
 * network store what this computer may do.
 */
#include "apps/desktop/pages/common/formats.h"
#include "apps/desktop/pages/network/network_pages.h"

namespace klv::app {
namespace {

// Managing the network is tested first, so an admin gets that wording whatever the role says.
QString summaryLine(const NetSummary& summary) {
  const QString role = summary.iAmAdmin              ? tr("You manage this network")
                       : summary.myRole() == "Guest" ? tr("You're a guest here")
                                                     : tr("You're a member");
  return dotted({role, tr("%@ devices", summary.devices.size()), tr("%@ servers", summary.nodes.size())});
}

// Three users with one guest among them and one admin key read "3 people · 1 guests · 1 admin
// keys". Without guests the middle part is an empty string, so "0 guests" is never written.
QString peopleDetail(const NetSummary& summary) {
  const auto guests = std::ranges::count(summary.users, QString("guest"), &NetSummary::User::role);
  return dotted({tr("%@ people", summary.users.size()), guests > 0 ? tr("%@ guests", guests) : QString(),
                 tr("%@ admin keys", summary.admins.size())});
}

QString invitesDetail(const NetSummary& summary) {
  return tr("%@ active", std::ranges::count_if(summary.invites, &NetSummary::Invite::active));
}

QString serversDetail(const NetSummary& summary) {
  QStringList servers;
  // One space parts a flag from its name, so servers are joined with two to keep the pairs apart.
  for (const NetSummary::Node& node : summary.nodes) servers.append(node.flag() + u' ' + node.name);
  return ifEmpty(servers.join("  "), tr("None yet"));
}

QString namesDetail(const std::optional<NetNames>& names) {
  QStringList hosts;
  // The names may be absent, so that is checked before their size. At most three hosts are listed:
  // with four names the last is left out, and with none the example text stands in.
  for (size_t i = 0; names && i < names->names.size() && i < 3; ++i) hosts.append(names->names[i].host());
  return ifEmpty(hosts.join(", "), tr("dev-app.internal → an app on a device"));
}

View heading(const NetContext& context, Live<NetSummary> summary) {
  const auto net = context.net;
  // A sync needs a server to talk to and must not start while another operation runs, so the
  // button stays visible but disabled in both cases.
  const View sendAgain = button(tr("Send Again"), [net] { net->sync(); }).enabled([net] {
    return !net->busy.value() && net->hasNodes();
  });
  return section({
      column({text(summary[&NetSummary::name]).font(Font::title), text(summary[summaryLine]).secondary()}, 4)
          .padding(0, 4),
      when([net] { return net->tunnelUsesNetwork(); },
           label("checkmark.circle.fill", tr("This computer's internet goes through this network"))
               .color(klvAccent)),
      when(net->pendingPush,
           labeled(label("arrow.triangle.2.circlepath", tr("Changes haven't reached a server yet"))
                       .color(klvAmber),
                   sendAgain)),
  });
}

View access(const NetContext& context) {
  const auto net = context.net;
  const Condition confirmed = net->recoveryConfirmed;
  // Only admins see this row. Until the key is confirmed it is amber and has a Review button;
  // afterwards it turns green and the button goes. Everyone else gets the row for requesting admin
  // rights in its place.
  const View recoveryKey = settingRow(
      "key", tr("Recovery key"),
      [=] {
        return confirmed() ? tr("Saved by you. Needed to add or remove admins.") : tr("Not confirmed yet.");
      },
      when(!confirmed, button(tr("Review"), context.opening(NetRoute::recovery))),
      [=] { return confirmed() ? klvGreen : klvAmber; });
  const View adminRights =
      settingRow("person.badge.key", tr("Admin rights"), tr("Ask the owner to make this computer an admin."),
                 button(tr("Request…"), context.opening(NetRoute::adminRequest)));
  return section(tr("Your access"), {when([net] { return net->isAdmin(); }, recoveryKey, adminRights)});
}

}  // namespace

View overviewPage(const NetContext& context) {
  return with(context.net->summary, [context](Live<NetSummary> summary) {
    // The names are held by the store apart from the summary, so this row reads them through its
    // own function.
    const auto names = [net = context.net] { return namesDetail(net->names); };
    return form({
        heading(context, summary),
        section({
            navRow("person.2", tr("People"), summary[peopleDetail], context.opening(NetRoute::people)),
            navRow("envelope", tr("Invites"), summary[invitesDetail], context.opening(NetRoute::invites)),
            navRow("server.rack", tr("Servers"), summary[serversDetail], context.opening(NetRoute::nodes)),
            navRow("globe", tr("Domains"), names, context.opening(NetRoute::domains)),
            navRow("slider.horizontal.3", tr("Network settings"), tr("DNS and connection modes"),
                   context.opening(NetRoute::settings)),
        }),
        internetCard(context, summary),
        access(context),
        removeNetworkCard(context, summary),
    });
  });
}

}  // namespace klv::app
