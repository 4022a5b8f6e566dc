/*
 * Learns which routable addresses the watched applications contact, from a watch that calls on its
 * own thread and from a poll of new connections on each timer tick. Both paths end in `collect` on
 * the main thread, which gathers addresses until `flush` reports them. `watchedApps_` is guarded
 * by `mutex_`, while the pending state has no lock and belongs to the main thread.
 */
#include "apps/desktop/model/tunnel/app_router.h"

#include <QCoreApplication>

#include "apps/desktop/model/tunnel/direct_app.h"
#include "apps/desktop/support/background.h"
#include "platform/desktop/socket_table.h"

namespace klv::app {
namespace {

AppRouter::Batch addressesByApp(const std::vector<RawConnection>& connections,
                                platform::Applications& applications) {
  AppRouter::Batch batch;
  for (const RawConnection& connection : connections) {
    if (!DirectApp::routable(connection.remote)) continue;
    if (const auto app = applications.of(connection.process)) batch[app->path] << connection.remote;
  }
  return batch;
}

}  // namespace

AppRouter::AppRouter(const platform::Desktop& desktop, Clock& clock, QSet<QString> paths, Report report)
    : applications_(desktop.applications),
      clock_(clock),
      paths_(std::move(paths)),
      report_(std::move(report)),
      session_(desktop.sockets),
      timer_(clock.every(interval, [this] { refresh(); })) {
  // Heard on the watch's thread, where finding the application may block as it likes.
  senders_ = desktop.sockets->watchSenders(
      [this](platform::ProcessId process) { return watchedAppOf(process).has_value(); },
      [this, alive = lifetime_.watch()](const std::vector<RawConnection>& senders) {
        Batch batch;
        for (const RawConnection& sender : senders) {
          const auto app = watchedAppOf(sender.process);
          if (app && DirectApp::routable(sender.remote)) batch[*app] << sender.remote;
        }
        if (batch.empty()) return;
        // `collect` touches unlocked state, so the batch is queued for the main thread. `alive` is
        // tested there, because the router may go between posting and running.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [=, this, batch = std::move(batch)] {
              if (alive) collect(batch);
            },
            Qt::QueuedConnection);
      });
  refresh();
}

QCoro::Task<> AppRouter::refresh() {
  // A tick during a running poll returns at once, so polls never overlap. The early returns below
  // leave the flag set because the router, and the flag with it, is gone by then.
  if (std::exchange(refreshing_, true)) co_return;
  const auto alive = lifetime_.watch();
  const std::vector<RawConnection> connections = co_await session_.newConnections();
  if (!alive) co_return;
  // The copied pointer keeps the applications alive if the router goes while the background work
  // runs.
  const Batch batch = co_await inBackground(
      [&, applications = applications_] { return addressesByApp(connections, *applications); });
  if (!alive) co_return;

  refreshing_ = false;
  collect(batch);
}

std::optional<QString> AppRouter::watchedAppOf(platform::ProcessId process) {
  constexpr size_t maxProcesses = 4000;
  const std::scoped_lock lock(mutex_);
  if (const auto known = watchedApps_.find(process); known != watchedApps_.end()) return known->second;
  const auto app = applications_->of(process);
  // Checked before inserting, so the map holds at most 4001 entries. Clearing it costs only fresh
  // lookups.
  if (watchedApps_.size() > maxProcesses) watchedApps_.clear();
  return watchedApps_[process] = app && paths_.contains(app->path) ? std::optional(app->path) : std::nullopt;
}

void AppRouter::collect(const Batch& batch) {
  for (const auto& [app, addresses] : batch) {
    // The poll's batches also hold applications that nobody watches.
    if (!paths_.contains(app)) continue;
    QStringList& waiting = pending_[app];
    for (const QString& address : addresses) {
      if (!waiting.contains(address)) waiting << address;
    }
  }
  // The first address opens the window and later ones don't extend it: addresses at 0 and 90 ms
  // are both due at 100 ms.
  if (!pending_.empty() && !flushing_) flushing_ = clock_.after(batchWindow, [this] { flush(); });
}

void AppRouter::flush() {
  // Emptied before reporting, so whatever a report sets off starts a new batch. A report may also
  // destroy the router, hence the test before each one.
  const Batch batch = std::exchange(pending_, {});
  const auto alive = lifetime_.watch();
  flushing_.reset();
  for (const auto& [app, addresses] : batch) {
    if (alive) report_(app, addresses);
  }
}

}  // namespace klv::app
