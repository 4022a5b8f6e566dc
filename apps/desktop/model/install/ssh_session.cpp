#include "apps/desktop/model/install/ssh_session.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextBoundaryFinder>

#include "apps/desktop/support/clock.h"
#include "apps/desktop/support/localization.h"
#include "core/base/files.h"

namespace klv::app {
namespace {

/// The password reaches it through the environment, and so is in no file and on no command line.
constexpr const char* askpassScript = "#!/bin/sh\nprintf '%s\\n' \"$KLV_SSH_PASS\"\n";

/// Printed first by every remote command: the process group that sshd gave it.
constexpr const char* groupMark = "klv-group ";

/// Where ssh can run the askpass script: the temporary folder may be mounted noexec, the user's runtime
/// folder is not, and only the user may enter it.
QString sessionsFolder() {
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

/// Takes the mark off the output, and gives the group.
QString takeGroup(QString& out) {
  static const QRegularExpression marked(QString(R"(\A%1(\d+)\n)").arg(groupMark));
  const QRegularExpressionMatch match = marked.match(out);
  if (!match.hasMatch()) return {};
  out.remove(0, match.capturedLength());
  return match.captured(1);
}

QString ranOutOfTime(const Step& step) {
  return tr("%@ ran out of time after %@ seconds and was stopped.", step.name, step.timeLimit.count());
}

}  // namespace

SSHSession::SSHSession(SSHTarget target, Clock& clock)
    : target_(std::move(target)),
      clock_(&clock),
      folder_(std::make_unique<QTemporaryDir>(QDir(sessionsFolder()).filePath("klv-ssh-XXXXXX"))) {}

Result<SSHSession> SSHSession::open(const SSHTarget& target, const HostKey& hostKey, Clock& clock) {
  KLV_TRY(target.check());
  SSHSession session(target, clock);
  if (!session.folder_->isValid()) return failure(session.folder_->errorString());
  session.pinnedName_ = hostKey.line.section(' ', 0, 0);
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
  // ssh takes the first value that it finds for an option, and the command line comes before every
  // configuration file: these hold whatever the user's or the system's configuration says.

  // The confirmed key alone, under the name that it was confirmed for. A key that the system trusts, one
  // that a command or DNS vouches for, or a connection that is open already would get round it.
  set("UserKnownHostsFile=\"" + folder_->filePath("known_hosts") + '"');
  set("GlobalKnownHostsFile=/dev/null");
  set("KnownHostsCommand=none");
  if (!pinnedName_.isEmpty()) set("HostKeyAlias=" + pinnedName_);
  set("StrictHostKeyChecking=yes");
  set("VerifyHostKeyDNS=no");
  set("UpdateHostKeys=no");
  set("CheckHostIP=no");
  set("ControlMaster=no");
  set("ControlPath=none");
  // Root on a server that nobody vouches for yet gets nothing of this machine: no agent, display, ports or
  // devices, and no command that a configuration adds, there or here.
  set("ForwardAgent=no");
  set("ForwardX11=no");
  set("ClearAllForwardings=yes");
  set("Tunnel=no");
  set("RemoteCommand=none");
  set("PermitLocalCommand=no");
  set("RequestTTY=no");
  set("StdinNull=no");
  set("ForkAfterAuthentication=no");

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

ChildProcess SSHSession::sshProcess(const QString& command, std::chrono::seconds timeLimit,
                                    QByteArray input) const {
  // Not for scp, which asks ssh for a subsystem.
  const QStringList arguments = {
      "-o", "SessionType=default", "-p", QString::number(target_.port), "--", login(), command};
  return {"/usr/bin/ssh", options() + arguments, timeLimit, std::move(input), environment_};
}

QCoro::Task<Result<ChildProcess::Outcome>> SSHSession::outcomeOf(QString command, Step step,
                                                                 QByteArray input) const {
  // The command goes on after its connection has gone, unless its group is ended.
  const QString marked = "echo " + QString(groupMark) + "$$; " + command;
  auto outcome = KLV_CO_TRY(co_await run(sshProcess(marked, step.timeLimit, std::move(input)), *clock_));
  const QString group = takeGroup(outcome.out);
  if (!outcome.timedOut) co_return outcome;
  if (!group.isEmpty()) co_await run(sshProcess("kill -TERM -" + group, 15s), *clock_);
  co_return failure(ranOutOfTime(step));
}

QCoro::Task<Result<QString>> SSHSession::ssh(QString command, Step step, QByteArray input) const {
  const auto outcome = KLV_CO_TRY(co_await outcomeOf(std::move(command), step, std::move(input)));
  if (outcome.status != 0) co_return failure(step.failure.value_or(explain(outcome.err, outcome.status)));
  co_return outcome.out;
}

QCoro::Task<Result<>> SSHSession::scp(QString localFile, QString remotePath, Step step) const {
  const QStringList arguments = {"-q", "-P",      QString::number(target_.port),
                                 "--", localFile, login() + ':' + remotePath};
  const auto outcome = KLV_CO_TRY(
      co_await run({"/usr/bin/scp", options() + arguments, step.timeLimit, {}, environment_}, *clock_));
  if (outcome.timedOut) co_return failure(ranOutOfTime(step));
  if (outcome.status != 0) co_return failure(explain(outcome.err, outcome.status));
  co_return {};
}

QString explain(const QString& errors, int status) {
  const QString text = printable(errors).trimmed();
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

QString printable(QString output) {
  // Whole CSI and OSC sequences, in their 7-bit and 8-bit forms; then any other escape with what follows.
  static const QRegularExpression sequences(
      R"((?:\x1b\[|\x{9b})[0-?]*[ -/]*[@-~]|(?:\x1b\]|\x{9d})[^\x07\x1b\x{9c}]*(?:\x07|\x1b\\|\x{9c})?|\x1b.?)");
  output.remove(sequences);
  output.removeIf([](QChar c) {
    const char16_t code = c.unicode();
    const bool reorders = code == 0x061c || code == 0x200e || code == 0x200f ||
                          (code >= 0x202a && code <= 0x202e) || (code >= 0x2066 && code <= 0x2069);
    return reorders || (c.category() == QChar::Other_Control && c != '\n' && c != '\t');
  });
  return output;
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
