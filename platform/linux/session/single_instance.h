#pragma once

#include <QLocalServer>
#include <QStringList>
#include <functional>

#include "core/base/files.h"

namespace klv::platform {

/// Keeps the app to one process for each user, since two would write the same files. A lock says who that is,
/// and a socket beside it carries the command lines of later starts.
class SingleInstance {
 public:
  /// `folder` is made, for the user alone.
  explicit SingleInstance(fs::path folder) : folder_(std::move(folder)) {}

  /// True if this process is the one. False once the one that runs has taken `arguments`.
  Result<bool> claimOrHandOver(const QStringList& arguments);

  std::function<void(const QStringList& arguments)> onLaterStart;

 private:
  QString socketPath() const;
  Result<> listen();
  void receive(QLocalSocket& peer);
  bool handOver(const QStringList& arguments) const;

  fs::path folder_;
  UniqueFd lock_;
  QLocalServer server_;
};

}  // namespace klv::platform
