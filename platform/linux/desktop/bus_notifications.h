#pragma once

#include <QHash>
#include <deque>
#include <memory>

#include <QCoro/Task>

#include "core/base/files.h"
#include "platform/desktop/notification_center.h"

namespace klv::platform {

/// Speaks to org.freedesktop.Notifications on the session bus, without ever waiting for it.
class BusNotifications : public NotificationCenter, public std::enable_shared_from_this<BusNotifications> {
 public:
  /// The server's numbers for what is shown are kept in `record`, so that the next run of the app replaces
  /// and removes what this one showed. It belongs in a folder that goes with the session, as the notices do.
  explicit BusNotifications(fs::path record);

  void post(const QString& identifier, const QString& title, const QString& body) override;
  void remove(const QString& identifier) override;

 private:
  struct Job {
    QString identifier;
    /// A job without one removes.
    QString title;
    QString body;
  };

  /// One job at a time, since each may need the number that the server gave for the one before.
  QCoro::Task<> enqueue(Job job);
  QCoro::Task<> show(const Job& job);

  void keep() const;

  fs::path record_;
  std::deque<Job> jobs_;
  QHash<QString, uint> serverIds_;
};

}  // namespace klv::platform
