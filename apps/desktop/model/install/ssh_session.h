#pragma once

#include <QTemporaryDir>
#include <memory>

#include "apps/desktop/model/install/child_process.h"
#include "apps/desktop/model/install/ssh_target.h"

namespace klv::app {

/// Runs ssh and scp against one server, pinned to its confirmed key. Its private folder goes when it does,
/// and it must outlive the calls that it starts.
class SSHSession {
 public:
  static Result<SSHSession> open(const SSHTarget& target, const HostKey& hostKey);

  /// What every call of ssh and scp begins with.
  QStringList options() const;

  /// The command's standard output.
  QCoro::Task<Result<QString>> ssh(QString command, QByteArray input = {},
                                   std::chrono::seconds timeLimit = std::chrono::seconds(60)) const;
  QCoro::Task<Result<>> scp(QString localFile, QString remotePath) const;

  /// Writes a file into the session's folder, and gives its path.
  Result<QString> writeFile(const QString& name, const QString& content, mode_t mode = 0600) const;

 private:
  explicit SSHSession(SSHTarget target);
  bool hasPassword() const { return !target_.password.value_or("").isEmpty(); }
  QString login() const { return target_.user + '@' + target_.host; }

  SSHTarget target_;
  std::unique_ptr<QTemporaryDir> folder_;
  QProcessEnvironment environment_ = QProcessEnvironment::systemEnvironment();
};

/// One sentence for what a failed call wrote to its standard error.
QString explain(const QString& errors, int status);

/// As one word for the remote shell.
QString shellQuote(QString text);

/// As much of the end of a program's output as a banner can show.
QString outputTail(const QString& output);

}  // namespace klv::app
