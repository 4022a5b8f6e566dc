/*
 * Maps a route to its page and to its title. netPage and netTitle switch over the same kinds
 * without a default, so a new kind needs a case in both. The payload is the id or name a route is
 * about, and for some kinds its absence has a meaning of its own. Titles come from the store's
 * summary where possible and fall back to a general word.
 */
#include "apps/desktop/pages/net_page.h"

#include "apps/desktop/pages/admins/admin_pages.h"
#include "apps/desktop/pages/invites/invite_pages.h"
#include "apps/desktop/pages/names/names_pages.h"
#include "apps/desktop/pages/network/network_pages.h"
#include "apps/desktop/pages/servers/server_pages.h"

namespace klv::app {

View netPage(const NetContext& context, const std::optional<NetRoute>& route) {
  if (!route) return startPage(context);
  // An empty string stands in for a missing payload on pages that need a plain string. newInvite
  // and editName get the optional itself, since absent means something new there.
  const QString payload = route->payload.value_or(QString());
  switch (route->kind) {
    case NetRoute::overview: return overviewPage(context);
    case NetRoute::people: return peoplePage(context);
    case NetRoute::user: return userPage(context, payload);
    case NetRoute::invites: return invitesPage(context);
    case NetRoute::newInvite: return newInvitePage(context, route->payload);
    case NetRoute::nodes: return nodesPage(context);
    case NetRoute::node: return nodePage(context, payload);
    case NetRoute::addServer: return addServerPage(context, /*fromTunnel=*/false);
    case NetRoute::addCurrentServer: return addServerPage(context, /*fromTunnel=*/true);
    case NetRoute::addShared: return addSharedPage(context);
    case NetRoute::settings: return netSettingsPage(context);
    case NetRoute::recovery: return recoveryPage(context);
    case NetRoute::adminRequest: return adminRequestPage(context);
    // One page serves both cases: no payload approves an admin, a payload names the one to remove.
    case NetRoute::approveAdmin: return rootPage(context, std::nullopt);
    case NetRoute::removeAdmin: return rootPage(context, payload);
    case NetRoute::domains: return domainsPage(context);
    case NetRoute::editName: return editNamePage(context, route->payload);
  }
  std::unreachable();
}

QString netTitle(const std::optional<NetRoute>& route, const NetworkStore& net) {
  if (!route) return tr("Network");
  const std::optional<NetSummary>& summary = net.summary.value();
  const std::optional<QString>& payload = route->payload;
  // Looks up a user or server through the member function given as `find`. The fallback covers an
  // unread summary, a route without payload and an id that is no longer found.
  const auto nameOf = [&](auto find, const QString& fallback) {
    const auto found = summary && payload ? std::invoke(find, *summary, *payload) : std::nullopt;
    return found ? found->name : fallback;
  };
  switch (route->kind) {
    case NetRoute::overview: return summary ? summary->name : tr("Network");
    case NetRoute::people: return tr("People");
    case NetRoute::user: return nameOf(&NetSummary::user, tr("Person"));
    case NetRoute::invites: return tr("Invites");
    case NetRoute::newInvite: return payload ? tr("Invite a device") : tr("New invite");
    case NetRoute::nodes: return tr("Servers");
    case NetRoute::node: return nameOf(&NetSummary::node, tr("Server"));
    case NetRoute::addServer:
    case NetRoute::addCurrentServer: return tr("Add a server");
    case NetRoute::addShared: return tr("Add a shared server");
    case NetRoute::settings: return tr("Network settings");
    case NetRoute::recovery: return tr("Recovery key");
    case NetRoute::adminRequest: return tr("Request admin");
    case NetRoute::approveAdmin: return tr("Approve an admin");
    case NetRoute::removeAdmin: return tr("Remove an admin");
    case NetRoute::domains: return tr("Domains");
    // Leaves the switch for the return below, where "dev-app" becomes "dev-app.internal" and no
    // payload gives "Add a name".
    case NetRoute::editName: break;
  }
  return payload ? *payload + ".internal" : tr("Add a name");
}

}  // namespace klv::app
