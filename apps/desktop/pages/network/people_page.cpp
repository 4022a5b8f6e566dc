/*
 * Lists the people of a network and the admins who manage it. Both lists come from the live
 * summary, and each entry is turned into a row by a function bound to the page's context. Rows
 * lead on by pushing a route that carries the user's id or the admin's key, while the entries for
 * inviting people and adding admins appear only to an admin.
 */
#include "apps/desktop/pages/common/role_badge.h"
#include "apps/desktop/pages/network/network_pages.h"

namespace klv::app {
namespace {

using User = NetSummary::User;
using Admin = NetSummary::Admin;

// The icon, name and device count are functions, not fixed strings, so a row kept for the same
// user id shows later changes. The badge needs the store as well as the user, because shownRole
// takes both.
View userRow(const NetContext& context, Live<User> user) {
  return navRow(
      [user] { return user->role == "guest" ? "person.crop.circle.badge.clock" : "person.crop.circle"; },
      [user] { return user->me ? tr("%@ (you)", user->name) : user->name; },
      [user] { return tr("%@ devices", user->devices); },
      [user, push = context.push] { push({NetRoute::user, user->id}); },
      roleBadge([user, net = context.net] { return shownRole(user(), *net); }));
}

// The Remove button needs two things: this computer is an admin, and the row is not its own key.
// The button itself removes nothing; it opens a page for the key in the route.
View adminRow(const NetContext& context, Live<Admin> admin) {
  return settingRow(
      "key.horizontal", [admin] { return admin->me ? tr("You") : tr("Another admin"); },
      [admin] {
        return admin->me ? tr("In this computer's keyring, found through the Secret Service")
                         : tr("On their own devices");
      },
      when([=] { return context.net->isAdmin() && !admin->me; },
           button(tr("Remove…"), [=] { context.push({NetRoute::removeAdmin, admin->key}); })));
}

}  // namespace

View peoplePage(const NetContext& context) {
  // std::bind_front keeps its own copy of the context, so the row functions do not depend on this
  // function's parameter once it has returned.
  return with(context.net->summary, [context](Live<NetSummary> summary) {
    const Condition isAdmin = summary[&NetSummary::iAmAdmin];
    const View invite = prominentButton(tr("Invite Someone…"), context.opening(NetRoute::newInvite));
    return form({
        section(tr("People"),
                {
                    each(summary[&NetSummary::users], &User::id, std::bind_front(userRow, context)),
                    when([summary] { return summary->users.empty(); }, text(tr("Nobody yet.")).secondary()),
                })
            .footer(when(isAdmin, trailing({invite}))),
        section(tr("Who manages the network"),
                {
                    each(summary[&NetSummary::admins], &Admin::key, std::bind_front(adminRow, context)),
                    when(isAdmin, navRow("person.badge.plus", tr("Add an admin"),
                                         tr("They ask on their device; you approve with the recovery key"),
                                         context.opening(NetRoute::approveAdmin))),
                }),
    });
  });
}

}  // namespace klv::app
