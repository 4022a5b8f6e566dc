/*
 * Lists the active invites under the card for the newest one, with a count of the inactive ones
 * and a button for a new one in the footer. Everything is derived from the live network summary,
 * so a sync or a revocation updates the list without further calls. The button pushes the form's
 * route, and the form leaves its result in the store for the card here.
 */
#include "apps/desktop/pages/common/formats.h"
#include "apps/desktop/pages/common/role_badge.h"
#include "apps/desktop/pages/invites/invite_pages.h"

namespace klv::app {
namespace {

using Invite = NetSummary::Invite;

bool isForGuest(const Invite& invite) { return invite.role == "guest"; }

// A named person comes before the role, so an invite for a known user shows the name whatever its
// role.
QString title(const Invite& invite) {
  if (invite.user) return tr("For %@", *invite.user);
  return isForGuest(invite) ? tr("Guest") : tr("New member");
}

QString uses(const Invite& invite) {
  const QString until = dateText(invite.expires);
  return invite.uses == 1 ? tr("Single use · until %@", until)
                          : tr("%@ of %@ left · until %@", invite.usesLeft(), invite.uses, until);
}

// A missing list and an empty one read the same: a dash for the exits, "nothing" for the devices.
QString guestLimits(const Invite& invite) {
  return tr("Internet via: %@ · Can reach: %@", ifEmpty(invite.exits.value_or(QStringList()).join(", "), "—"),
            ifEmpty(invite.reach.value_or(QStringList()).join(", "), tr("nothing")));
}

std::vector<Invite> activeInvites(const NetSummary& summary) {
  std::vector<Invite> active;
  std::ranges::copy_if(summary.invites, std::back_inserter(active), &Invite::active);
  return active;
}

QString inactiveNote(const NetSummary& summary) {
  // Counts the invites whose active() is false. With none, the note is empty rather than "0 used".
  const auto count = std::ranges::count(summary.invites, false, &Invite::active);
  return count > 0 ? tr("%@ used, expired or revoked", count) : QString();
}

View inviteRow(const NetContext& context, Live<Invite> invite) {
  const auto net = context.net;
  const View lines =
      symbolLabel([invite] { return isForGuest(invite()) ? "person.crop.circle.badge.clock" : "envelope"; },
                  {row({text(invite[title]).lines(1), roleBadge(invite[&Invite::role])}, 6),
                   detail(invite[uses]), when(invite[isForGuest], detail(invite[guestLimits]))});
  const View revoke =
      confirmButton(tr("Revoke"), [=] { net->revokeInvite(invite()); }).enabled(context.idle());
  return labeled(lines, when([net] { return net->isAdmin(); }, revoke));
}

View newInviteButton(const NetContext& context, Live<NetSummary> summary) {
  const auto open = [=] {
    // A member passes its own user id, which fixes the new device to that person. Dereferencing
    // myUser() relies on the condition below, which hides the button from a member without a user.
    context.push(
        {NetRoute::newInvite, summary->iAmAdmin ? std::nullopt : std::optional(summary->myUser()->id)});
  };
  const auto caption = [summary] {
    return summary->iAmAdmin ? tr("New Invite…") : tr("Invite My Next Device…");
  };
  return when([summary] { return summary->iAmAdmin || summary->myUser(); },
              prominentButton(caption, open).enabled([summary] { return !summary->nodes.empty(); }));
}

}  // namespace

View invitesPage(const NetContext& context) {
  return with(context.net->summary, [context](Live<NetSummary> summary) {
    const auto active = summary[activeInvites];
    return form({
        inviteResultCard(context),
        section(tr("Active invites"),
                {
                    each(active, &Invite::id, std::bind_front(inviteRow, context)),
                    when([active] { return active().empty(); }, text(tr("No active invites.")).secondary()),
                })
            .footer(row({text(summary[inactiveNote]), spacer(), newInviteButton(context, summary)}, 8,
                        Align::start)),
    });
  });
}

}  // namespace klv::app
