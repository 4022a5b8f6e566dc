#include "apps/desktop/model/tunnel/app_router.h"

#include <map>

#include "apps/desktop/model/tunnel/direct_app.h"
#include "apps/desktop/support/background.h"

namespace klv::app {
namespace {

using Batch = std::map<QString, QStringList>;

Batch addressesByApp(const std::vector<RawConnection>& connections, platform::Applications& applications) {
  Batch batch;
  for (const RawConnection& connection : connections) {
    if (!DirectApp::routable(connection.remote)) continue;
    if (const auto app = applications.of(connection.process)) batch[app->path] << connection.remote;
  }
  return batch;
}

}  // namespace

AppRouter::AppRouter(const platform::Desktop& desktop, Clock& clock, QSet<QString> paths, Report report)
    : applications_(desktop.applications),
      paths_(std::move(paths)),
      report_(std::move(report)),
      session_(desktop.sockets),
      timer_(clock.every(interval, [this] { refresh(); })) {
  refresh();
}

QCoro::Task<> AppRouter::refresh() {
  if (std::exchange(refreshing_, true)) co_return;
  const auto alive = lifetime_.watch();
  const std::vector<RawConnection> connections = co_await session_.newConnections();
  if (!alive) co_return;
  const Batch batch = co_await inBackground(
      [&, applications = applications_] { return addressesByApp(connections, *applications); });
  if (!alive) co_return;

  refreshing_ = false;
  for (const auto& [app, addresses] : batch) {
    if (alive && paths_.contains(app)) report_(app, addresses);
  }
}

}  // namespace klv::app
