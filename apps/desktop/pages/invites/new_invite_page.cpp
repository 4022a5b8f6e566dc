/*
 * Builds the form for a new invite and, where the opener does not do so, shows the resulting link
 * in its place. The fields live in states that the sections share, and they become invite terms at
 * the moment of the click, checked against the summary of that moment. A success either closes the
 * page or flips it to the link; a failure leaves the form and its entries as they are.
 */
#include "apps/desktop/pages/invites/invite_pages.h"

namespace klv::app {
namespace {

using Server = NetSummary::Node;
using Device = NetSummary::Device;

constexpr int mostUses = 20;

// Copies of the form share their states: the sections and lambdas hold copies, yet what one writes
// the others read. The defaults are a single use for a member within 7 days.
struct InviteForm {
  std::optional<QString> user;
  State<QString> role{"member"};
  State<int> uses{1};
  State<int> days{7};
  /// Absent until the user picks one, though the first looks picked.
  State<std::optional<QString>> node{};
  State<QStringList> exits{};
  State<QStringList> reach{};

  /// A known person's next device gets that person's role and limits, whatever is asked for.
  bool isForGuest() const { return !user && role() == "guest"; }

  /// What a sync has taken out of the network meanwhile is left out: no control is left to undo that choice.
  NetworkStore::InviteTerms terms(const NetSummary& summary) const {
    // The values are given by position, so their order must match the members of InviteTerms.
    NetworkStore::InviteTerms terms{
        isForGuest() ? "guest" : "member", uses(), days(), node(), user, exits(), reach()};
    // A chosen server that is gone counts as not chosen, and the invite can still be created.
    if (terms.node && !summary.node(*terms.node)) terms.node.reset();
    terms.exits.removeIf([&](const QString& key) { return !summary.node(key); });
    terms.reach.removeIf([&](const QString& key) { return !summary.device(key); });
    return terms;
  }
};

QString serverTitle(const Server& node) { return node.flag() + u' ' + node.name; }

template <class T>
std::vector<T> filtered(std::vector<T> items, std::predicate<const T&> auto keep) {
  // not_fn also takes a pointer to a member, so a plain flag such as &Server::exit works as the
  // test.
  std::erase_if(items, std::not_fn(keep));
  return items;
}

/// Whether `key` is one of `keys`.
Binding<bool> membership(const QString& key, State<QStringList> keys) {
  return {[=] { return keys->contains(key); },
          [=](bool isMember) {
            QStringList next = keys();
            // Removing the key first keeps it from being listed twice when it is switched on
            // again.
            next.removeAll(key);
            if (isMember) next.append(key);
            keys.set(next);
          }};
}

View personSection(Live<NetSummary::User> person) {
  return section({text([person] {
    return tr("A link for one more of %@'s devices. It joins as %@, with the same role.", person->name,
              person->name);
  })});
}

View roleSection(State<QString> role) {
  const auto title = [](const QString& option) { return option == "guest" ? tr("Guest") : tr("Member"); };
  return section({labeled(tr("Role"), segmented(choices(role, QStringList{"member", "guest"}, title)))})
      .footer(Text([role] {
        return role() == "guest"
                   ? tr("Only exits through the servers you pick and reaches only the devices you "
                        "pick. Sees nobody else.")
                   : tr("Sees the whole network and can use any exit.");
      }));
}

View serverPicker(State<std::optional<QString>> picked, Live<NetSummary> summary) {
  const auto shown = [=] {
    // A pick that has left the network also falls back to the first server, without changing the
    // state. front() is evaluated even when the pick is found, so the list must not be empty; the
    // picker is shown for two servers or more.
    return summary->node(picked->value_or(QString())).value_or(summary->nodes.front());
  };
  const Binding<Server> server(shown, [picked](const Server& node) { picked.set(node.key); });
  return when([summary] { return summary->nodes.size() > 1; },
              labeled(tr("Redeemed at"), popUp(choices(server, summary[&NetSummary::nodes], serverTitle))));
}

View limitsSection(const InviteForm& fields, Live<NetSummary> summary) {
  const Text devices = [uses = fields.uses] {
    return uses() == 1 ? tr("Single use") : tr("Up to %@ devices", uses());
  };
  const auto period = [](int days) {
    // Whatever is not 1 or 7 reads as 30 days, so a new period in the list below needs its own
    // case here.
    return days == 1 ? tr("1 day") : days == 7 ? tr("7 days") : tr("30 days");
  };
  return section(tr("Limits"),
                 {
                     labeled(devices, stepper(fields.uses, 1, mostUses)),
                     labeled(tr("Valid for"), segmented(choices(fields.days, std::vector{1, 7, 30}, period))),
                     serverPicker(fields.node, summary),
                 });
}

View guestSections(const InviteForm& fields, Live<NetSummary> summary) {
  const auto exits = [summary] { return filtered(summary->nodes, &Server::exit); };
  const auto exitRow = [keys = fields.exits](Live<Server> node) {
    // The key is read once, when the row is built. That holds because the rows are identified by
    // the same key.
    return labeled(Text(node[serverTitle]), toggle(membership(node->key, keys)));
  };
  const auto devices = [summary] {
    // Devices with another role, such as a guest's, are not offered as something to reach.
    return filtered(summary->devices, [](const Device& device) { return device.role == "member"; });
  };
  const auto deviceRow = [keys = fields.reach](Live<Device> device) {
    return labeled(Text([device] { return device->name + " · " + device->ip; }),
                   toggle(membership(device->key, keys)));
  };
  return group({
      section(tr("Guest can exit through"), {each(exits, &Server::key, exitRow)}),
      section(tr("Guest can reach"), {each(devices, &Device::key, deviceRow)})
          .footer(tr("Nothing ticked: internet only.")),
  });
}

View inviteForm(const NetContext& context, const InviteForm& fields, Action created,
                Live<NetSummary> summary) {
  const auto person = [summary, user = fields.user] { return user ? summary->user(*user) : std::nullopt; };
  const auto create = [=, net = context.net]() -> QCoro::Task<> {
    // The previous invite goes first, so that after a failure the store does not still hold one
    // that looks like the result.
    net->clearInvite();
    // The summary is read at the click, so the terms reflect the latest sync and not the network
    // as it was when the form opened.
    if (co_await net->invite(fields.terms(summary()))) created();
  };
  return form({
      with(person, personSection, roleSection(fields.role)),
      limitsSection(fields, summary),
      when([fields] { return fields.isForGuest(); }, guestSections(fields, summary)),
      section({trailing({prominentButton(tr("Create Invite"), create).enabled(context.idle())})}),
  });
}

}  // namespace

View newInvitePage(const NetContext& context, const std::optional<QString>& user) {
  // The Invites page shows the link when this one closes. No other does, so over those it is shown here.
  const State<bool> showsLink;
  const Action created =
      context.opener == NetRoute::invites ? context.pop : [showsLink] { showsLink.set(true); };
  // Both conditions are needed. The store may hold an earlier invite that must not replace the
  // form, and without an invite the card would be empty.
  return when(
      [showsLink, net = context.net] { return showsLink() && net->lastInvite.value(); },
      form({inviteResultCard(context), trailing({prominentButton(tr("Done"), context.pop)})}),
      with(context.net->summary, std::bind_front(inviteForm, context, InviteForm{.user = user}, created)));
}

}  // namespace klv::app
