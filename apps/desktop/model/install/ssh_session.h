#pragma once

#include <QTemporaryDir>
#include <memory>

#include "apps/desktop/model/install/child_process.h"
#include "apps/desktop/model/install/ssh_target.h"

namespace klv::app {

/// One step of an installation, as the user reads of it.
struct Step {
  /// "Checking the server".
  QString name;
  std::chrono::seconds timeLimit = std::chrono::seconds(60);
  /// Shown in place of what a failed command printed.
  std::optional<QString> failure;
};

/// Runs ssh and scp against one server, pinned to its confirmed key. Its private folder goes when it does,
/// and it must outlive the calls that it starts.
class SSHSession {
 public:
  /// Time limits run on `clock`, which must outlive the session.
  static Result<SSHSession> open(const SSHTarget& target, const HostKey& hostKey,
                                 Clock& clock = systemClock());

  /// What every call of ssh and scp begins with.
  QStringList options() const;

  /// The command's standard output.
  QCoro::Task<Result<QString>> ssh(QString command, Step step, QByteArray input = {}) const;
  /// Leaves the exit status to the caller. A command that runs out of time is ended on the server too, and
  /// fails.
  QCoro::Task<Result<ChildProcess::Outcome>> outcomeOf(QString command, Step step,
                                                       QByteArray input = {}) const;
  QCoro::Task<Result<>> scp(QString localFile, QString remotePath, Step step) const;

  /// Writes a file into the session's folder, and gives its path.
  Result<QString> writeFile(const QString& name, const QString& content, mode_t mode = 0600) const;

 private:
  SSHSession(SSHTarget target, Clock& clock);
  bool hasPassword() const { return !target_.password.value_or("").isEmpty(); }
  QString login() const { return target_.user + '@' + target_.host; }
  ChildProcess sshProcess(const QString& command, std::chrono::seconds timeLimit,
                          QByteArray input = {}) const;

  SSHTarget target_;
  Clock* clock_;
  /// The host's name in the known-hosts line, under which ssh looks the confirmed key up.
  QString pinnedName_;
  std::unique_ptr<QTemporaryDir> folder_;
  QProcessEnvironment environment_ = QProcessEnvironment::systemEnvironment();
};

/// One sentence for what a failed call wrote to its standard error.
QString explain(const QString& errors, int status);

/// What a server printed, without the escape sequences and control characters that would act on a
/// terminal or reorder the text around it.
QString printable(QString output);

/// As one word for the remote shell.
QString shellQuote(QString text);

/// As much of the end of a program's output as a banner can show.
QString outputTail(const QString& output);

}  // namespace klv::app
