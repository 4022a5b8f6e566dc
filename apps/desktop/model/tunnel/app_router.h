#pragma once

#include <QSet>

#include "apps/desktop/model/tunnel/net_stats_session.h"
#include "apps/desktop/support/clock.h"
#include "platform/desktop/desktop.h"

namespace klv::app {

/// The extension routes addresses, not applications. For as long as it exists, this learns which public
/// addresses the given applications connect to.
class AppRouter {
 public:
  /// The system tells of no new socket, so a connection is missed if it is over sooner than this.
  static constexpr auto interval = 500ms;

  /// Called on the main thread, once for all that an application has newly connected to.
  using Report = std::function<void(const QString& app, const QStringList& addresses)>;

  AppRouter(const platform::Desktop& desktop, Clock& clock, QSet<QString> paths, Report report);

  const QSet<QString>& paths() const { return paths_; }

 private:
  QCoro::Task<> refresh();

  std::shared_ptr<platform::Applications> applications_;
  QSet<QString> paths_;
  Report report_;
  NetStatsSession session_;
  bool refreshing_ = false;
  Timer timer_;
  Lifetime lifetime_;
};

}  // namespace klv::app
