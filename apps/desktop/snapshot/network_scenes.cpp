/*
 * Draws the panel's network pages. A scene pairs a file stem with a previewed store and a stack of
 * routes, and gets a stage of its own, so that no state passes from one picture to the next. The
 * first group goes through the pages of one network; the second shows a hub with two networks, a
 * server that answers what it serves, and a share code that waits in the hub.
 */
#include "apps/desktop/pages/panel/panel.h"
#include "apps/desktop/snapshot/sample_network.h"
#include "apps/desktop/snapshot/sample_tunnel.h"
#include "apps/desktop/snapshot/scenes.h"
#include "apps/desktop/snapshot/stage.h"

namespace klv::app::Snapshot {
namespace {

using enum NetRoute::Kind;
using Routes = std::vector<NetRoute>;

// The routes are the pages opened over the network's first one, in order. With none, the store's
// state decides what shows, as for the start, the overview and the recovery phrase.
void addScene(Album& album, const char* stem, const Stage& stage, const Routes& routes = {}) {
  album.add(stem, panel(stage.context, PanelPage::network, routes), panelWidth);
}

}  // namespace

void renderNetwork(Album& album) {
  struct Scene {
    const char* stem;
    NetworkStore::Preview store;
    Routes routes;
  };
  // Routes that name a user or a node take the id or key from the same summary that the store
  // shows; one from another summary might not be found there.
  const NetSummary summary = previewNetwork();
  const NetworkStore::Preview admin{.summary = summary};
  const NetworkStore::Preview member{.summary = previewNetwork({.admin = false})};
  const NetworkStore::Preview named{.summary = summary, .names = previewNames(summary)};
  const Scene scenes[] = {
      {"20-network-start", {}, {}},
      {"21-network-overview", {.summary = summary, .pendingPush = true}, {}},
      {"22-network-people", admin, {people}},
      {"23-network-user", admin, {people, {user, summary.users[0].id}}},
      {"24-network-member", admin, {people, {user, summary.users[1].id}}},
      {"25-network-invites", {.summary = summary, .invite = sampleInvite()}, {invites}},
      {"26-network-new-invite", admin, {invites, newInvite}},
      {"27-network-nodes", admin, {nodes}},
      {"28-network-node", admin, {nodes, {node, summary.nodes.front().key}}},
      {"29-network-add-server", admin, {nodes, addServer}},
      {"30-network-settings", admin, {settings}},
      {"31-network-recovery", {.summary = summary, .recovery = sampleRecovery(), .confirmed = false}, {}},
      {"32-network-approve-admin", admin, {people, approveAdmin}},
      {"33-network-request-admin", member, {adminRequest}},
      {"34-network-member-overview", member, {}},
      {"35-network-domains", named, {domains}},
      {"36-network-edit-name", named, {domains, {editName, "dev-app"}}},
      {"37-network-new-name", named, {domains, editName}},
  };
  // The temporary stage lasts until addScene returns, and by then the picture has been written.
  for (const Scene& scene : scenes)
    addScene(album, scene.stem, Stage(connectedTunnel(), scene.store), scene.routes);
}

void renderNetworks(Album& album) {
  using Selection = NetworkHub::Selection;
  const NetSummary dev = previewNetwork({.name = "Dev"});
  // The second network needs its own idByte and address range, or it would have the same id as
  // Dev, which keeps the default "ab".
  const NetSummary family = previewNetwork({.admin = false,
                                            .name = "Family",
                                            .idByte = "cd",
                                            .node = {"family-nl", "NL", "Europe/Amsterdam", "10.61"}});
  // Makes new stores at each call, so the three pictures share none. Dev is the active network in
  // each; only the selection differs.
  const auto both = [&](const std::optional<Selection>& selection) {
    return Stage(connectedTunnel(),
                 NetworkHub::Preview{.networks = {NetworkStore::preview({.summary = dev, .active = true}),
                                                  NetworkStore::preview({.summary = family})},
                                     .selection = selection});
  };
  addScene(album, "40-networks-switcher", both(std::nullopt));
  addScene(album, "41-network-other-overview", both(Selection::network(family.networkID)));
  addScene(album, "42-network-add-another", both(Selection::add()));

  // The server's key ties the scene together: the served map, the route to the server's page and
  // the share result must all name the same one.
  const QString server = dev.nodes.front().key;
  const auto serving = [&](const Served& served, const std::optional<ShareResult>& share) {
    return Stage(connectedTunnel(),
                 {.summary = dev, .served = {{server, served}}, .share = share, .active = true});
  };
  const Routes toServer{nodes, {node, server}};
  addScene(
      album, "43-server-sharing",
      serving({Served::List{ownServedNetwork(dev), sampleServedNetwork()}}, sampleShare(dev.nodes.front())),
      toServer);
  addScene(album, "44-server-not-operator", serving({Served::NotOperator{}}, std::nullopt), toServer);

  Stage offered(connectedTunnel(), {.summary = dev, .active = true});
  // Set before addScene, which draws and saves the picture at once.
  offered.hub.pendingShare = sampleShareCode();
  addScene(album, "45-add-shared-server", offered, {nodes, addShared});
}

}  // namespace klv::app::Snapshot
