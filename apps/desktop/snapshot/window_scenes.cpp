/*
 * Renders the main window's pages into an album, one picture for each scene. A scene pairs a
 * function that builds a page with the preview state that the page shows. For each one,
 * renderWindowPages sets up a stage of its own, prepares it, has the page built from the stage's
 * context and hands the view to the album, so nothing that a page changes carries over to the next
 * scene.
 */
#include "apps/desktop/pages/activity/activity_page.h"
#include "apps/desktop/pages/location/location_pages.h"
#include "apps/desktop/pages/net_page.h"
#include "apps/desktop/pages/status/status_page.h"
#include "apps/desktop/snapshot/sample_activity.h"
#include "apps/desktop/snapshot/sample_network.h"
#include "apps/desktop/snapshot/sample_tunnel.h"
#include "apps/desktop/snapshot/scenes.h"
#include "apps/desktop/snapshot/stage.h"

namespace klv::app::Snapshot {
namespace {

constexpr int windowWidth = 640;

using Page = std::function<View(const NetContext&)>;

// Filled by position in scenes(), so the order of the fields matters. The tunnel comes last
// because most rows leave it to its default.
struct Scene {
  const char* stem;
  int height;
  // Called only once the scene's stage exists, since a page needs a live context.
  Page page;
  NetworkStore::Preview store;
  TunnelController::Preview tunnel = busyTunnel();
};

// The route is captured by copy: the argument is often a temporary that is gone before the page is
// built.
Page routed(const std::optional<NetRoute>& route) {
  return [route](const NetContext& context) { return netPage(context, route); };
}

View status(const NetContext& context) { return statusPage(context, {}); }

View activity(const NetContext& context) {
  // Comes before the page is built, so that the page starts from the changed tunnel.
  sendMailDirect(context.tunnel);
  return activityPage(context, {"mail"});
}

View location(const NetContext& context) { return locationCheckPage(context); }

View addShared(const NetContext& context) {
  context.hub.pendingShare = sampleShareCode();
  return netPage(context, NetRoute::addShared);
}

std::vector<Scene> scenes() {
  const NetSummary summary = previewNetwork();
  // Needs a network with at least one server. The same key selects the served list in "shared" and
  // the route of the server page, so the two must stay in step.
  const QString server = summary.nodes.front().key;
  const NetworkStore::Preview home{.summary = summary, .active = true};
  const NetworkStore::Preview invited{.summary = summary, .invite = sampleInvite(), .active = true};
  const NetworkStore::Preview shared{
      .summary = summary, .served = {{server, {Served::List{sampleServedNetwork()}}}}, .active = true};
  const NetworkStore::Preview named{.summary = summary, .active = true, .names = previewNames(summary)};
  const NetworkStore::Preview created{
      .summary = summary, .recovery = sampleRecovery(), .confirmed = false, .active = true};
  // After 79 the stems go on with letters, which sort behind the digits.
  return {
      {"70-window-status", 760, status, home},
      {"71-window-setup", 520, status, {}, freshTunnel()},
      {"72-window-activity", 1000, activity, home},
      {"73-window-location", 900, location, home},
      {"74-window-overview", 980, routed(NetRoute::overview), home},
      {"75-window-people", 560, routed(NetRoute::people), home},
      {"76-window-user", 520, routed(NetRoute(NetRoute::user, summary.users.front().id)), home},
      {"77-window-invites", 640, routed(NetRoute::invites), invited},
      {"78-window-new-invite", 620, routed(NetRoute::newInvite), home},
      {"79-window-servers", 360, routed(NetRoute::nodes), home},
      {"7a-window-server", 900, routed(NetRoute(NetRoute::node, server)), shared},
      {"7b-window-add-server", 720, routed(NetRoute::addServer), home},
      {"7c-window-net-settings", 400, routed(NetRoute::settings), home},
      {"7d-window-domains", 560, routed(NetRoute::domains), named},
      {"7e-window-edit-name", 660, routed(NetRoute(NetRoute::editName, "dev-app")), named},
      {"7f-window-recovery", 520, routed(NetRoute::recovery), created},
      {"7g-window-start", 720, routed(std::nullopt), {}},
      {"7h-window-add-shared", 520, addShared, home},
  };
}

}  // namespace

void renderWindowPages(Album& album) {
  for (const Scene& scene : scenes()) {
    // Lives until the end of the round, since the page is built on its models.
    Stage stage(scene.tunnel, scene.store);
    stage.tunnel.auditLocation(mismatchedSignals());
    stage.context.inMainWindow = true;
    album.add(scene.stem, scene.page(stage.context), windowWidth, scene.height);
  }
}

}  // namespace klv::app::Snapshot
