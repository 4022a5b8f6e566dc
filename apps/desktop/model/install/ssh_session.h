#pragma once

#include <QTemporaryDir>
#include <memory>

#include "apps/desktop/model/install/child_process.h"
#include "apps/desktop/model/install/password_feed.h"
#include "apps/desktop/model/install/ssh_target.h"
#include "core/base/unique_fd.h"

namespace klv::app {

/// One step of an installation, as the user reads of it.
struct Step {
  /// "Checking the server".
  QString name;
  std::chrono::seconds timeLimit = std::chrono::seconds(60);
  /// Shown in place of what a failed command printed.
  std::optional<QString> failure;
};

/// What the client makes of the user's configuration for one login, as `ssh -G` prints it.
struct ClientSettings {
  /// Where it really connects: an alias's HostName.
  QString hostName;
  /// The variables that it would send to the server, as patterns.
  QStringList sendEnv;
  QStringList hostKeyAlgorithms;
  std::optional<QString> identityAgent;

  static ClientSettings parse(const QString& printed);

  /// `environment` without what the client would send to the server.
  QProcessEnvironment unsent(QProcessEnvironment environment) const;
  /// The algorithms for reading a server's own key: certificates name their signer's key, not the server's.
  QStringList plainHostKeyAlgorithms() const;
};

/// Runs ssh against one server, pinned to its confirmed key. Its private folder goes when it does, and it
/// must outlive the calls that it starts.
class SSHSession {
 public:
  /// Every connection accepts `hostKey` and no other. Time limits run on `clock`, which must outlive the
  /// session.
  static QCoro::Task<Result<SSHSession>> open(SSHTarget target, HostKey hostKey,
                                              Clock& clock = systemClock());
  /// For reading the key that the server offers, which it does not trust: no connection gets further.
  static QCoro::Task<Result<SSHSession>> openToScan(SSHTarget target, Clock& clock = systemClock());
  /// Removes the folders of sessions that ended without closing, as when the app was killed.
  static void removeLeftovers();

  /// What every call of ssh begins with.
  QStringList options() const;
  const ClientSettings& settings() const { return settings_; }

  /// The command's standard output.
  QCoro::Task<Result<QString>> ssh(QString command, Step step, QByteArray input = {}) const;
  /// Leaves the exit status to the caller. A command that runs out of time is ended on the server too, with
  /// the rights that it runs with, and fails once all that it started there has ended.
  QCoro::Task<Result<ChildProcess::Outcome>> outcomeOf(QString command, Step step,
                                                       QByteArray input = {}) const;
  QCoro::Task<Result<>> upload(QByteArray content, QString remotePath, Step step) const;
  /// Of a scanning session: connects as far as the server's key, and no further.
  QCoro::Task<Result<ChildProcess::Outcome>> scan() const;
  /// The known-hosts lines of the keys that the server offered to `scan`.
  QStringList offeredKeys() const;

  /// Writes a file into the session's folder, and gives its path.
  Result<QString> writeFile(const QString& name, const QString& content, mode_t mode = 0600) const;

 private:
  SSHSession(SSHTarget target, std::optional<HostKey> hostKey, Clock& clock);
  static Result<SSHSession> make(SSHTarget target, std::optional<HostKey> hostKey, Clock& clock);
  QCoro::Task<Result<>> learnSettings();
  bool hasPassword() const { return !target_.password.value_or("").isEmpty(); }
  bool needsSudo() const { return target_.user != "root"; }
  QString login() const { return target_.user + '@' + target_.host; }
  ChildProcess sshProcess(const QString& command, std::chrono::seconds timeLimit,
                          QByteArray input = {}) const;
  QCoro::Task<> stopOnServer(const QString& group, const QString& mark) const;

  SSHTarget target_;
  std::optional<HostKey> hostKey_;
  Clock* clock_;
  /// The host's name in the known-hosts line, under which ssh looks the confirmed key up.
  QString pinnedName_;
  ClientSettings settings_;
  QProcessEnvironment environment_;
  std::unique_ptr<QTemporaryDir> folder_;
  /// Held while the session lives, so that a later run can tell a folder that nobody uses.
  UniqueFd inUse_;
  /// Goes before the folder that holds its pipe.
  std::unique_ptr<PasswordFeed> password_;
};

/// One sentence for what a failed call of `step` wrote to its standard error. ssh's own failures end with
/// status 255, and any other status is the server's command's.
QString explain(const QString& errors, int status, const QString& step = {});

/// What a server printed, without the escape sequences and control characters that would act on a
/// terminal or reorder the text around it.
QString printable(QString output);

/// A server's words as one line of at most `characters`, for a sentence: its end, when it is longer.
QString serverLine(const QString& output, int characters = 200);

/// As one word for the remote shell.
QString shellQuote(QString text);

}  // namespace klv::app
