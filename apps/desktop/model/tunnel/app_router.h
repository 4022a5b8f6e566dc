#pragma once

#include <QSet>
#include <map>
#include <mutex>

#include "apps/desktop/model/tunnel/net_stats_session.h"
#include "apps/desktop/support/clock.h"
#include "platform/desktop/desktop.h"

namespace klv::app {

/// The extension routes addresses, not applications. For as long as it exists, this learns which public
/// addresses the given applications send to.
class AppRouter {
 public:
  /// For the connected sockets that began before the machine told of new ones, and where it cannot tell.
  static constexpr auto interval = 500ms;
  /// What is learned within it is told together, so that a burst leads to one change of the bypass.
  static constexpr auto batchWindow = 100ms;

  /// Called on the main thread, once for all that an application has newly sent to in a window.
  using Report = std::function<void(const QString& app, const QStringList& addresses)>;
  /// By application.
  using Batch = std::map<QString, QStringList>;

  AppRouter(const platform::Desktop& desktop, Clock& clock, QSet<QString> paths, Report report);

  const QSet<QString>& paths() const { return paths_; }

 private:
  QCoro::Task<> refresh();
  /// The watched application that a process belongs to, if any. Any thread may ask.
  std::optional<QString> watchedAppOf(platform::ProcessId process);
  /// On the main thread.
  void collect(const Batch& batch);
  void flush();

  std::shared_ptr<platform::Applications> applications_;
  Clock& clock_;
  const QSet<QString> paths_;
  std::mutex mutex_;
  /// Finding an application is costly, so it is done once for each process.
  std::map<platform::ProcessId, std::optional<QString>> watchedApps_;
  Report report_;
  NetStatsSession session_;
  bool refreshing_ = false;
  Batch pending_;
  Timer flushing_;
  Timer timer_;
  Lifetime lifetime_;
  /// Last, so that it stops before the rest goes.
  std::unique_ptr<platform::SocketTable::Watch> senders_;
};

}  // namespace klv::app
