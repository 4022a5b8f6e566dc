#include "apps/desktop/model/install/ssh_installer.h"

#include <QFile>
#include <QJsonDocument>
#include <QUuid>

#include "apps/desktop/model/install/ssh_config.h"
#include "apps/desktop/model/install/ssh_session.h"
#include "apps/desktop/support/clock.h"
#include "apps/desktop/support/localization.h"

namespace klv::app::SSHInstaller {
namespace {

constexpr const char* installedProgram = "/usr/local/bin/klv-node";
constexpr const char* uploadedProgram = "/klv-node";
/// What `klv-node init` says when another set-up of the node holds its lock.
constexpr const char* setUpLockHeld = "another set-up of this node is still running";
/// Longer than an installation can take, so that only a folder that a killed run left is this old.
constexpr int staleMinutes = 30;

bool needsSudo(const SSHTarget& target) { return target.user != "root"; }

/// "sudo -n" never waits for a password.
QString asRoot(const SSHTarget& target, const QString& command) {
  return needsSudo(target) ? "sudo -n " + command : command;
}

QCoro::Task<Result<>> checkServer(const SSHSession& session, const SSHTarget& target) {
  const Step checking{tr("Checking the server")};
  const QString machine = serverLine(KLV_CO_TRY(co_await session.ssh("uname -m", checking)), 40);
  if (machine != "x86_64")
    co_return failure(tr("The server is %@; this build ships klv-node for x86_64 only.", machine));
  if (needsSudo(target)) {
    const QString noSudo = tr("%@ needs passwordless sudo (or log in as root).", target.user);
    KLV_CO_TRY(co_await session.ssh("sudo -n true", {checking.name, checking.timeLimit, noSudo}));
  }
  co_return {};
}

/// The set-up's output.
QCoro::Task<Result<QString>> uploadAndSetUp(const SSHSession& session, const SSHTarget& target,
                                            const Options& options, const QString& folder,
                                            const Progress& progress) {
  QFile binary(options.binary);
  if (!binary.open(QIODevice::ReadOnly)) co_return failure(options.binary + ": " + binary.errorString());
  KLV_CO_TRY(
      co_await session.upload(binary.readAll(), folder + uploadedProgram, {tr("Uploading klv-node"), 300s}));

  progress(tr("Setting up the node…"));
  const Step settingUp{tr("Setting up the node"), 300s};
  const QString command = setUpCommand(target, options, folder, session.settings().hostName);
  // The parameters come on standard input, and so are in no file on the server.
  const auto setUp =
      KLV_CO_TRY(co_await session.outcomeOf(command, settingUp, options.obfuscation.value_or("").toUtf8()));
  if (setUp.status != 0 && setUp.err.contains(setUpLockHeld))
    co_return failure(
        tr("Another installation is still running on this server. Try again once it has ended."));
  if (setUp.status != 0) co_return failure(explain(setUp.err, setUp.status, settingUp.name));
  co_return setUp.out;
}

}  // namespace

QCoro::Task<Result<HostKey>> hostKey(SSHTarget target) {
  const SSHSession session = KLV_CO_TRY(co_await SSHSession::openToScan(target));
  // The form fills in an alias's user, port and key from what the reader makes of it, and the client must
  // make the same of it.
  const auto entry = SSHConfig::entry(target.host);
  const QString readAs = entry && entry->hostName ? *entry->hostName : target.host;
  if (session.settings().hostName.compare(readAs, Qt::CaseInsensitive) != 0)
    co_return failure(
        tr("%@ is an alias that ~/.ssh/config sets up in a way that this form can't read "
           "(Match or a pattern). Type the server's address, or give the alias a Host line "
           "of its own.",
           target.host));

  const auto scanned = KLV_CO_TRY(co_await session.scan());
  const QStringList offered = session.offeredKeys();
  if (offered.isEmpty()) {
    if (scanned.err.contains("Could not resolve hostname")) co_return failure(explain(scanned.err, 255));
    co_return failure(tr("No SSH host key from %@:%@. Is SSH running there?", target.host, target.port));
  }
  const QString& line = offered.back();

  const ChildProcess keygen{
      "/usr/bin/ssh-keygen", {"-l", "-E", "sha256", "-f", "-"}, 10s, line.toUtf8() + '\n'};
  const QStringList words = KLV_CO_TRY(co_await run(keygen)).out.trimmed().split(' ', Qt::SkipEmptyParts);
  if (words.size() < 2) co_return failure(tr("Could not read the host key fingerprint"));
  co_return HostKey{line, words[1], QString(words.back()).remove('(').remove(')')};
}

QCoro::Task<Result<QJsonObject>> install(SSHTarget target, HostKey hostKey, Options options,
                                         Progress progress, Clock& clock) {
  const SSHSession session = KLV_CO_TRY(co_await SSHSession::open(target, hostKey, clock));
  progress(tr("Checking the server…"));
  KLV_CO_TRY(co_await checkServer(session, target));

  progress(tr("Uploading klv-node…"));
  // Nobody else on the server may read the parameters, or swap the program that root is about to run.
  const QString folder = "/tmp/klv-node." + QUuid::createUuid().toString(QUuid::Id128).left(8).toUpper();
  // What a run that was killed uploaded is removed here, once no run could still be using it.
  const QString stale = QString(
                            "find /tmp -maxdepth 1 -name 'klv-node.*' -user \"$(id -u)\" -mmin +%1 "
                            "-exec rm -rf {} + 2>/dev/null; ")
                            .arg(staleMinutes);
  KLV_CO_TRY(co_await session.ssh(stale + "mkdir -m 0700 " + folder, {tr("Uploading klv-node")}));
  const auto output = co_await uploadAndSetUp(session, target, options, folder, progress);
  if (!output) co_await session.ssh("rm -rf " + folder, {tr("Uploading klv-node")});
  co_return nodeDescription(KLV_CO_TRY(output));
}

QCoro::Task<Result<>> importLog(SSHTarget target, HostKey hostKey, QByteArray log, Clock& clock) {
  const SSHSession session = KLV_CO_TRY(co_await SSHSession::open(target, hostKey, clock));
  const QString command = asRoot(target, QString(installedProgram) + " agent import -");
  KLV_CO_TRY(co_await session.ssh(command, {tr("Sending the network to the node")}, std::move(log)));
  co_return {};
}

QString setUpCommand(const SSHTarget& target, const Options& options, const QString& folder,
                     const QString& publicHost) {
  QStringList init = {installedProgram, "init"};
  const auto pass = [&](const char* option, const QString& value) {
    if (!value.isEmpty()) init << option << shellQuote(value);
  };
  const QString interface = options.wgInterface.trimmed();
  const QString country = options.country.trimmed().toUpper();
  pass("--public-host", publicHost);
  pass("--wg-interface", interface.isEmpty() ? "klv0" : interface);
  if (country.size() == 2) pass("--country", country);
  pass("--time-zone", options.timeZone);
  pass("--operator", options.operatorKey);
  if (options.obfuscation) init << "--obfs-file" << "/dev/stdin";

  const QString copy = "install -m 0755 " + folder + uploadedProgram + ' ' + installedProgram;
  // The folder goes before the set-up starts, so that nothing is left in it however long that takes. Not
  // "status", which zsh keeps for itself.
  return asRoot(target, copy) + " && rm -rf " + folder + " && " + asRoot(target, init.join(' ')) +
         "; outcome=$?; rm -rf " + folder + "; exit $outcome";
}

Result<QJsonObject> nodeDescription(const QString& output) {
  const QStringList lines = output.split('\n');
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    QJsonObject object = QJsonDocument::fromJson(line->toUtf8()).object();
    if (line->startsWith('{') && object.contains("node_key")) return object;
  }
  return failure(tr("klv-node init printed no node description:\n%@", serverLine(output)));
}

}  // namespace klv::app::SSHInstaller
