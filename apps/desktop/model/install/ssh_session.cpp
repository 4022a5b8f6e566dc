#include "apps/desktop/model/install/ssh_session.h"

#include <QTextBoundaryFinder>

#include "apps/desktop/support/clock.h"
#include "apps/desktop/support/localization.h"
#include "core/base/files.h"

namespace klv::app {
namespace {

/// The password reaches it through the environment, and so is in no file and on no command line.
constexpr const char* askpassScript = "#!/bin/sh\nprintf '%s\\n' \"$KLV_SSH_PASS\"\n";

QCoro::Task<Result<QString>> outputOf(ChildProcess child) {
  const auto outcome = KLV_CO_TRY(co_await run(std::move(child)));
  if (outcome.status != 0) co_return failure(explain(outcome.err, outcome.status));
  co_return outcome.out;
}

}  // namespace

SSHSession::SSHSession(SSHTarget target)
    : target_(std::move(target)),
      folder_(std::make_unique<QTemporaryDir>(QDir::temp().filePath("klv-ssh-XXXXXX"))) {}

Result<SSHSession> SSHSession::open(const SSHTarget& target, const HostKey& hostKey) {
  KLV_TRY(target.check());
  SSHSession session(target);
  if (!session.folder_->isValid()) return failure(session.folder_->errorString());
  KLV_TRY(session.writeFile("known_hosts", hostKey.line + '\n'));
  if (session.hasPassword()) {
    QProcessEnvironment& environment = session.environment_;
    environment.insert("SSH_ASKPASS", KLV_TRY(session.writeFile("askpass", askpassScript, 0700)));
    environment.insert("SSH_ASKPASS_REQUIRE", "force");
    environment.insert("DISPLAY", environment.value("DISPLAY", ":0"));
    environment.insert("KLV_SSH_PASS", *target.password);
  }
  return session;
}

Result<QString> SSHSession::writeFile(const QString& name, const QString& content, mode_t mode) const {
  QString path = folder_->filePath(name);
  KLV_TRY(
      with_context(write_atomic(path.toStdString(), content.toStdString(), mode), "{}", path.toStdString()));
  return path;
}

QStringList SSHSession::options() const {
  QStringList options;
  const auto set = [&](const QString& option) { options << "-o" << option; };
  set("UserKnownHostsFile=\"" + folder_->filePath("known_hosts") + '"');
  set("StrictHostKeyChecking=yes");
  // A key that the system trusts, or a connection that is open already, would get round the confirmed key.
  set("GlobalKnownHostsFile=/dev/null");
  set("ControlMaster=no");
  set("ControlPath=none");
  set("ConnectTimeout=15");
  set("ServerAliveInterval=15");
  set("LogLevel=ERROR");
  if (const QString key = target_.keyPath.value_or(""); !key.isEmpty()) {
    // ssh itself expands a leading tilde.
    options << "-i" << key;
    set("IdentitiesOnly=yes");
  }
  set(hasPassword() ? "BatchMode=no" : "BatchMode=yes");
  return options;
}

QCoro::Task<Result<QString>> SSHSession::ssh(QString command, QByteArray input,
                                             std::chrono::seconds timeLimit) const {
  const QStringList arguments = {"-p", QString::number(target_.port), "--", login(), command};
  return outputOf({"/usr/bin/ssh", options() + arguments, timeLimit, std::move(input), environment_});
}

QCoro::Task<Result<>> SSHSession::scp(QString localFile, QString remotePath) const {
  const QStringList arguments = {"-q", "-P",      QString::number(target_.port),
                                 "--", localFile, login() + ':' + remotePath};
  KLV_CO_TRY(co_await outputOf({"/usr/bin/scp", options() + arguments, 300s, {}, environment_}));
  co_return {};
}

QString explain(const QString& errors, int status) {
  const QString text = errors.trimmed();
  const auto says = [&](auto... phrases) { return (text.contains(phrases) || ...); };
  if (says("Permission denied")) return tr("SSH refused the login. Check the user, key or password.");
  if (says("Host key verification failed", "REMOTE HOST IDENTIFICATION"))
    return tr("The server's host key changed since you confirmed it. Stopped for safety.");
  if (says("a password is required", "sudo:"))
    return tr("sudo needs a password on this server; use root or allow passwordless sudo.");
  if (says("timed out", "Connection refused", "No route"))
    return tr("Can't reach the server over SSH: %@", text);
  if (text.isEmpty()) return tr("Command failed (exit %@).", status);
  return outputTail(text);
}

QString shellQuote(QString text) { return '\'' + text.replace('\'', R"('\'')") + '\''; }

QString outputTail(const QString& output) {
  constexpr int characters = 400;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, output);
  finder.toEnd();
  for (int i = 0; i < characters && finder.position() > 0; ++i) finder.toPreviousBoundary();
  return output.sliced(finder.position());
}

}  // namespace klv::app
