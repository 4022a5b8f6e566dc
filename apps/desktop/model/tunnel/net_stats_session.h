#pragma once

#include <QHash>
#include <memory>
#include <vector>

#include <QCoro/Task>

#include "apps/desktop/support/lifetime.h"
#include "platform/desktop/socket_table.h"

namespace klv::app {

using platform::RawConnection;

/// Reads the machine's sockets off the main thread.
class NetStatsSession {
 public:
  explicit NetStatsSession(std::shared_ptr<platform::SocketTable> table) : table_(std::move(table)) {}

  /// Every socket, with its byte counts.
  QCoro::Task<Result<std::vector<RawConnection>>> sample() const;

  /// The user's sockets whose remote address is new, or has changed, since the last call. None where they
  /// cannot be read.
  QCoro::Task<std::vector<RawConnection>> newConnections();

 private:
  QCoro::Task<Result<std::vector<RawConnection>>> read(platform::SocketTable::Detail detail) const;

  std::shared_ptr<platform::SocketTable> table_;
  /// By socket key.
  QHash<QString, QString> remotes_;
  Lifetime lifetime_;
};

}  // namespace klv::app
