#include "apps/desktop/model/install/ssh_session.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextBoundaryFinder>
#include <QUuid>

#include <fcntl.h>
#include <sys/file.h>

#include "apps/desktop/support/clock.h"
#include "apps/desktop/support/localization.h"
#include "core/base/files.h"

namespace klv::app {
namespace {

constexpr const char* sessionPrefix = "klv-ssh-";
constexpr const char* lockName = "in-use";
/// Long enough for a session to take its lock after making its folder.
constexpr auto youngFolder = 60s;

/// Printed first by every remote command: the process group that sshd gave it.
constexpr const char* groupMark = "klv-group ";

/// Where ssh can run the askpass script: the temporary folder may be mounted noexec, the user's runtime
/// folder is not, and only the user may enter it.
QString sessionsFolder() {
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

/// ssh asks it every question that it has, a jump host's and a security key's too: only this server's own
/// password prompts, for this login, get the password.
QString askpassScript(const QString& login, const QString& pipe) {
  const QString prompts =
      shellQuote(login + "'s password: ") + '|' + shellQuote('(' + login + ") Password: ");
  return QString(
             "#!/bin/sh\ncase \"$1\" in\n%1) IFS= read -r answer <%2 && printf '%s\\n' \"$answer\" ;;\n"
             "*) exit 1 ;;\nesac\n")
      .arg(prompts, shellQuote(pipe));
}

/// Stands in as the known hosts while a server's key is read: it notes the key that the server offers, and
/// vouches for none, so that the connection ends there.
constexpr const char* scanScript =
    "#!/bin/sh\n[ \"$#\" = 4 ] && [ \"$1\" = HOSTNAME ] && printf '%s %s %s\\n' \"$2\" \"$3\" \"$4\" "
    ">>\"$0.seen\"\n"
    "exit 0\n";

/// ssh expands these in the paths that it is given.
QString asPath(QString path) { return '"' + path.replace('%', "%%") + '"'; }

/// The signature algorithms that a host key of this type signs with.
QString algorithmsFor(const QString& keyType) {
  return keyType == "ssh-rsa" ? "rsa-sha2-512,rsa-sha2-256" : keyType;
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

/// ssh's own patterns: "*" and "?".
bool matchesPattern(const QString& name, const QString& pattern) {
  QString expression;
  for (const QChar c : pattern) {
    expression += c == '*' ? QString(".*") : c == '?' ? QString(".") : QRegularExpression::escape(c);
  }
  return QRegularExpression(QRegularExpression::anchoredPattern(expression)).match(name).hasMatch();
}

bool takeLock(const UniqueFd& fd, int how) { return fd && TEMP_FAILURE_RETRY(::flock(fd.get(), how)) == 0; }

}  // namespace

ClientSettings ClientSettings::parse(const QString& printed) {
  ClientSettings settings;
  for (const QString& line : printed.split('\n', Qt::SkipEmptyParts)) {
    const QString keyword = line.section(' ', 0, 0);
    const QString value = line.section(' ', 1);
    if (keyword == "hostname") settings.hostName = value;
    if (keyword == "sendenv") settings.sendEnv << value;
    if (keyword == "hostkeyalgorithms") settings.hostKeyAlgorithms = value.split(',', Qt::SkipEmptyParts);
    if (keyword == "identityagent") settings.identityAgent = value;
  }
  return settings;
}

QProcessEnvironment ClientSettings::unsent(QProcessEnvironment environment) const {
  for (const QString& name : environment.keys()) {
    const auto sent = [&](const QString& pattern) { return matchesPattern(name, pattern); };
    if (std::ranges::any_of(sendEnv, sent)) environment.remove(name);
  }
  return environment;
}

QStringList ClientSettings::plainHostKeyAlgorithms() const {
  QStringList plain = hostKeyAlgorithms;
  plain.removeIf([](const QString& algorithm) { return algorithm.contains("-cert-"); });
  return plain.isEmpty() ? hostKeyAlgorithms : plain;
}

SSHSession::SSHSession(SSHTarget target, std::optional<HostKey> hostKey, Clock& clock)
    : target_(std::move(target)),
      hostKey_(std::move(hostKey)),
      clock_(&clock),
      environment_(QProcessEnvironment::systemEnvironment()),
      folder_(std::make_unique<QTemporaryDir>(
          QDir(sessionsFolder()).filePath(QString(sessionPrefix) + "XXXXXX"))) {}

Result<SSHSession> SSHSession::make(SSHTarget target, std::optional<HostKey> hostKey, Clock& clock) {
  KLV_TRY(target.check());
  SSHSession session(std::move(target), std::move(hostKey), clock);
  if (!session.folder_->isValid()) return failure(session.folder_->errorString());
  const QString lock = session.folder_->filePath(lockName);
  session.inUse_.reset(
      ::open(lock.toLocal8Bit().constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!takeLock(session.inUse_, LOCK_EX)) return fail_errno("{}", lock.toStdString());

  if (session.hostKey_) {
    session.pinnedName_ = session.hostKey_->line.section(' ', 0, 0);
    KLV_TRY(session.writeFile("known_hosts", session.hostKey_->line + '\n'));
  } else {
    KLV_TRY(session.writeFile("scan", scanScript, 0700));
  }
  return session;
}

QCoro::Task<Result<SSHSession>> SSHSession::open(SSHTarget target, HostKey hostKey, Clock& clock) {
  SSHSession session = KLV_CO_TRY(make(std::move(target), std::move(hostKey), clock));
  KLV_CO_TRY(co_await session.learnSettings());
  if (session.hasPassword()) {
    const QString pipe = session.folder_->filePath("password");
    session.password_ = KLV_CO_TRY(PasswordFeed::start(pipe, *session.target_.password));
    const QString login = session.target_.user + '@' + session.pinnedName_;
    const QString askpass = KLV_CO_TRY(session.writeFile("askpass", askpassScript(login, pipe), 0700));
    session.environment_.insert("SSH_ASKPASS", askpass);
    session.environment_.insert("SSH_ASKPASS_REQUIRE", "force");
  }
  co_return session;
}

QCoro::Task<Result<SSHSession>> SSHSession::openToScan(SSHTarget target, Clock& clock) {
  SSHSession session = KLV_CO_TRY(make(std::move(target), std::nullopt, clock));
  KLV_CO_TRY(co_await session.learnSettings());
  co_return session;
}

QCoro::Task<Result<>> SSHSession::learnSettings() {
  const QStringList arguments =
      QStringList{"-G"} + options() + QStringList{"-p", QString::number(target_.port), "--", login()};
  const auto printed = KLV_CO_TRY(co_await run({"/usr/bin/ssh", arguments, 20s}, *clock_));
  if (printed.status != 0) co_return failure(explain(printed.err, printed.status));
  settings_ = ClientSettings::parse(printed.out);
  if (settings_.hostName.count(':') > 1)
    co_return failure(tr("Use the server's IPv4 address or host name; IPv6 isn't supported."));

  // ssh sends what its configuration's SendEnv names, so it gets none of that; an agent that it needs is
  // named to it by option instead.
  const QProcessEnvironment everything = QProcessEnvironment::systemEnvironment();
  environment_ = settings_.unsent(everything);
  // Only ours answers, and only when there is a password.
  environment_.remove("SSH_ASKPASS");
  environment_.remove("SSH_ASKPASS_REQUIRE");
  co_return {};
}

void SSHSession::removeLeftovers() {
  QDirIterator folders(sessionsFolder(), {QString(sessionPrefix) + '*'}, QDir::Dirs | QDir::NoSymLinks);
  while (folders.hasNext()) {
    QDir folder(folders.next());
    const UniqueFd lock(
        ::open(folder.filePath(lockName).toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    const bool young = QFileInfo(folder.path()).lastModified().secsTo(QDateTime::currentDateTime()) <
                       std::chrono::seconds(youngFolder).count();
    if (lock ? takeLock(lock, LOCK_EX | LOCK_NB) : !young) folder.removeRecursively();
  }
}

QStringList SSHSession::options() const {
  QStringList options;
  const auto set = [&](const QString& option) { options << "-o" << option; };
  // ssh takes the first value that it finds for an option, and the command line comes before every
  // configuration file: these hold whatever the user's or the system's configuration says.

  // The confirmed key alone, under the name that it was confirmed for, and signing as it does. A key that
  // the system trusts, one that a command or DNS vouches for, or a connection that is open already would
  // get round it.
  if (hostKey_) {
    set("UserKnownHostsFile=" + asPath(folder_->filePath("known_hosts")));
    set("KnownHostsCommand=none");
    if (!pinnedName_.isEmpty()) set("HostKeyAlias=" + pinnedName_);
    if (const QString type = hostKey_->line.section(' ', 1, 1); !type.isEmpty())
      set("HostKeyAlgorithms=" + algorithmsFor(type));
  } else {
    // The key that a connection would meet, the configuration's jump hosts and algorithms included.
    set("UserKnownHostsFile=/dev/null");
    set("KnownHostsCommand=" + asPath(folder_->filePath("scan")) + " %I %H %t %K");
    if (!settings_.hostKeyAlgorithms.isEmpty())
      set("HostKeyAlgorithms=" + settings_.plainHostKeyAlgorithms().join(','));
  }
  set("GlobalKnownHostsFile=/dev/null");
  set("StrictHostKeyChecking=yes");
  set("VerifyHostKeyDNS=no");
  set("UpdateHostKeys=no");
  set("CheckHostIP=no");
  set("ControlMaster=no");
  set("ControlPath=none");
  // Root on a server that nobody vouches for yet gets nothing of this machine: no agent, credentials,
  // display, ports, devices or variables, and no command that a configuration adds, there or here.
  set("ForwardAgent=no");
  set("GSSAPIDelegateCredentials=no");
  set("ForwardX11=no");
  set("ClearAllForwardings=yes");
  set("Tunnel=no");
  set("RemoteCommand=none");
  set("PermitLocalCommand=no");
  set("RequestTTY=no");
  set("StdinNull=no");
  set("ForkAfterAuthentication=no");
  // The first SetEnv is the only one. This one has the server's tools speak the English that `explain`
  // reads.
  set("SetEnv=LC_ALL=C");

  set("ConnectTimeout=15");
  set("ServerAliveInterval=15");
  set("LogLevel=ERROR");
  if (const QString key = target_.keyPath.value_or(""); !key.isEmpty()) {
    // ssh itself expands a leading tilde.
    options << "-i" << key;
    set("IdentitiesOnly=yes");
  }
  const QString agent = QProcessEnvironment::systemEnvironment().value("SSH_AUTH_SOCK");
  const bool agentByVariable = !settings_.identityAgent || settings_.identityAgent->contains("SSH_AUTH_SOCK");
  if (!agent.isEmpty() && !environment_.contains("SSH_AUTH_SOCK") && agentByVariable)
    set("IdentityAgent=" + asPath(agent));
  set(hasPassword() && hostKey_ ? "BatchMode=no" : "BatchMode=yes");
  return options;
}

QCoro::Task<Result<ChildProcess::Outcome>> SSHSession::scan() const {
  co_return co_await run(sshProcess("exit", 20s), *clock_);
}

QStringList SSHSession::offeredKeys() const {
  const std::string seen = read_text(folder_->filePath("scan.seen").toStdString()).value_or("");
  return QString::fromUtf8(seen).split('\n', Qt::SkipEmptyParts);
}

ChildProcess SSHSession::sshProcess(const QString& command, std::chrono::seconds timeLimit,
                                    QByteArray input) const {
  const QStringList arguments = {
      "-o", "SessionType=default", "-p", QString::number(target_.port), "--", login(), command};
  return {"/usr/bin/ssh", options() + arguments, timeLimit, std::move(input), environment_};
}

QCoro::Task<Result<ChildProcess::Outcome>> SSHSession::outcomeOf(QString command, Step step,
                                                                 QByteArray input) const {
  // The command goes on after its connection has gone, unless its group is ended. The mark tells the group's
  // leader from a process that took its number later: it is in the leader's command line, and in its
  // environment once the shell has handed its place to the command's last program.
  const QString mark = "KLV_STEP=" + QUuid::createUuid().toString(QUuid::Id128);
  const QString marked = "export " + mark + "; echo " + QString(groupMark) + "$$; " + command;
  auto outcome = KLV_CO_TRY(co_await run(sshProcess(marked, step.timeLimit, std::move(input)), *clock_));
  const QString group = takeGroup(outcome.out);
  if (!outcome.timedOut) co_return outcome;
  if (!group.isEmpty()) co_await stopOnServer(group, mark);
  co_return failure(ranOutOfTime(step));
}

QCoro::Task<> SSHSession::stopOnServer(const QString& group, const QString& mark) const {
  // As root for a sudo login, whose step runs partly as root, unless sudo is what the step was checking; it
  // returns once the whole group has gone.
  const QString stop =
      QString(
          "g=%1; [ -e /proc/$g ] && ! grep -qa %2 /proc/$g/cmdline /proc/$g/environ && exit 0; "
          "kill -TERM -$g 2>/dev/null || exit 0; i=0; "
          "while kill -s 0 -- -$g 2>/dev/null; do i=$((i+1)); "
          "[ $i -eq 50 ] && kill -KILL -$g; [ $i -gt 100 ] && exit 1; sleep 0.1; done")
          .arg(group, mark);
  const QString quoted = shellQuote(stop);
  const QString command = needsSudo() ? "if sudo -n true 2>/dev/null; then sudo -n sh -c " + quoted +
                                            "; else sh -c " + quoted + "; fi"
                                      : stop;
  co_await run(sshProcess(command, 30s), *clock_);
}

QCoro::Task<Result<QString>> SSHSession::ssh(QString command, Step step, QByteArray input) const {
  const auto outcome = KLV_CO_TRY(co_await outcomeOf(std::move(command), step, std::move(input)));
  if (outcome.status != 0)
    co_return failure(step.failure.value_or(explain(outcome.err, outcome.status, step.name)));
  co_return outcome.out;
}

QCoro::Task<Result<>> SSHSession::upload(QByteArray content, QString remotePath, Step step) const {
  // Through a command of our own rather than scp, so that a time-out ends the server's side of it too.
  KLV_CO_TRY(co_await ssh("cat >" + shellQuote(remotePath), std::move(step), std::move(content)));
  co_return {};
}

Result<QString> SSHSession::writeFile(const QString& name, const QString& content, mode_t mode) const {
  QString path = folder_->filePath(name);
  KLV_TRY(
      with_context(write_atomic(path.toStdString(), content.toStdString(), mode), "{}", path.toStdString()));
  return path;
}

QString explain(const QString& errors, int status, const QString& step) {
  const QString text = printable(errors).trimmed();
  const auto says = [&](auto... phrases) { return (text.contains(phrases) || ...); };
  constexpr int sshFailed = 255;
  if (status == sshFailed) {
    static const QRegularExpression unresolved(R"(Could not resolve hostname (\S+?):)");
    if (says("Permission denied")) return tr("SSH refused the login. Check the user, key or password.");
    if (says("Host key verification failed", "REMOTE HOST IDENTIFICATION"))
      return tr("The server's host key changed since you confirmed it. Stopped for safety.");
    if (const auto name = unresolved.match(text); name.hasMatch())
      return tr("%@ doesn't resolve to an address. Check the name, or use the server's IP address.",
                serverLine(name.captured(1), 80));
    if (says("timed out", "Connection refused", "No route"))
      return tr("Can't reach the server over SSH: %@", serverLine(text));
  }
  if (says("a password is required", "sudo:"))
    return tr("sudo needs a password on this server; use root or allow passwordless sudo.");
  if (text.isEmpty()) return tr("Command failed (exit %@).", status);
  if (status != sshFailed && !step.isEmpty())
    return tr("%@: the server was reached, and the command failed there: %@", step, serverLine(text));
  return serverLine(text);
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

QString serverLine(const QString& output, int characters) {
  // Every kind of line break, U+2028 and U+2029 too, or the server's words could pass for lines of ours.
  static const QRegularExpression breaks(R"([\s\x{2028}\x{2029}]+)");
  const QString line = printable(output).replace(breaks, " ").trimmed();
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, line);
  finder.toEnd();
  for (int i = 0; i < characters && finder.position() > 0; ++i) finder.toPreviousBoundary();
  return finder.position() > 0 ? "…" + line.sliced(finder.position()) : line;
}

QString shellQuote(QString text) { return '\'' + text.replace('\'', R"('\'')") + '\''; }

}  // namespace klv::app
