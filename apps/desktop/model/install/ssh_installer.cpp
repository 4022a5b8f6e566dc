#include "apps/desktop/model/install/ssh_installer.h"

#include <QJsonDocument>
#include <QUuid>

#include "apps/desktop/model/install/ssh_session.h"
#include "apps/desktop/support/clock.h"
#include "apps/desktop/support/localization.h"

namespace klv::app::SSHInstaller {
namespace {

constexpr const char* installedProgram = "/usr/local/bin/klv-node";
constexpr const char* uploadedProgram = "/klv-node";
constexpr const char* uploadedObfuscation = "/obfs.conf";
/// Held while a node is set up, so that a second installation never runs beside one still going on.
constexpr const char* setUpLock = "/run/lock/klv-node.install";
constexpr int lockHeld = 75;

bool needsSudo(const SSHTarget& target) { return target.user != "root"; }

/// "sudo -n" never waits for a password.
QString asRoot(const SSHTarget& target, const QString& command) {
  return needsSudo(target) ? "sudo -n " + command : command;
}

std::optional<QString> preferredKeyLine(const QString& scan) {
  for (const char* type : {" ssh-ed25519", " ecdsa", " ssh-rsa"}) {
    for (const QString& line : scan.split('\n')) {
      if (!line.startsWith('#') && line.contains(type)) return line;
    }
  }
  return std::nullopt;
}

QCoro::Task<Result<>> checkServer(const SSHSession& session, const SSHTarget& target) {
  const Step checking{tr("Checking the server")};
  const QString machine = printable(KLV_CO_TRY(co_await session.ssh("uname -m", checking))).trimmed();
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
  const Step uploading{tr("Uploading klv-node"), 300s};
  KLV_CO_TRY(co_await session.scp(options.binary, folder + uploadedProgram, uploading));
  if (options.obfuscation) {
    const QString file = KLV_CO_TRY(session.writeFile("obfs.conf", *options.obfuscation));
    KLV_CO_TRY(co_await session.scp(file, folder + uploadedObfuscation, uploading));
  }
  progress(tr("Setting up the node…"));
  const auto setUp = KLV_CO_TRY(
      co_await session.outcomeOf(setUpCommand(target, options, folder), {tr("Setting up the node"), 300s}));
  if (setUp.status == lockHeld)
    co_return failure(
        tr("Another installation is still running on this server. Try again once it has ended."));
  if (setUp.status != 0) co_return failure(explain(setUp.err, setUp.status));
  co_return setUp.out;
}

}  // namespace

QCoro::Task<Result<HostKey>> hostKey(SSHTarget target) {
  KLV_CO_TRY(target.check());
  const QStringList scanning = {
      "-T", "8", "-p", QString::number(target.port), "-t", "ed25519,ecdsa,rsa", "--", target.host};
  const auto line = preferredKeyLine(KLV_CO_TRY(co_await run({"/usr/bin/ssh-keyscan", scanning, 20s})).out);
  if (!line)
    co_return failure(tr("No SSH host key from %@:%@. Is SSH running there?", target.host, target.port));

  const ChildProcess keygen{
      "/usr/bin/ssh-keygen", {"-l", "-E", "sha256", "-f", "-"}, 10s, line->toUtf8() + '\n'};
  const QStringList words = KLV_CO_TRY(co_await run(keygen)).out.trimmed().split(' ', Qt::SkipEmptyParts);
  if (words.size() < 2) co_return failure(tr("Could not read the host key fingerprint"));
  co_return HostKey{*line, words[1], QString(words.back()).remove('(').remove(')')};
}

QCoro::Task<Result<QJsonObject>> install(SSHTarget target, HostKey hostKey, Options options,
                                         Progress progress, Clock& clock) {
  const SSHSession session = KLV_CO_TRY(SSHSession::open(target, hostKey, clock));
  progress(tr("Checking the server…"));
  KLV_CO_TRY(co_await checkServer(session, target));

  progress(tr("Uploading klv-node…"));
  // Nobody else on the server may read the parameters, or swap the program that root is about to run.
  const QString folder = "/tmp/klv-node." + QUuid::createUuid().toString(QUuid::Id128).left(8).toUpper();
  KLV_CO_TRY(co_await session.ssh("mkdir -m 0700 " + folder, {tr("Uploading klv-node")}));
  const auto output = co_await uploadAndSetUp(session, target, options, folder, progress);
  if (!output) co_await session.ssh("rm -rf " + folder, {tr("Uploading klv-node")});
  co_return nodeDescription(KLV_CO_TRY(output));
}

QCoro::Task<Result<>> importLog(SSHTarget target, HostKey hostKey, QByteArray log, Clock& clock) {
  const SSHSession session = KLV_CO_TRY(SSHSession::open(target, hostKey, clock));
  const QString command = asRoot(target, QString(installedProgram) + " agent import -");
  KLV_CO_TRY(co_await session.ssh(command, {tr("Sending the network to the node")}, std::move(log)));
  co_return {};
}

QString setUpCommand(const SSHTarget& target, const Options& options, const QString& folder) {
  QStringList init = {installedProgram, "init"};
  const auto pass = [&](const char* option, const QString& value) {
    if (!value.isEmpty()) init << option << shellQuote(value);
  };
  const QString interface = options.wgInterface.trimmed();
  const QString country = options.country.trimmed().toUpper();
  pass("--public-host", target.host);
  pass("--wg-interface", interface.isEmpty() ? "klv0" : interface);
  if (country.size() == 2) pass("--country", country);
  pass("--time-zone", options.timeZone);
  pass("--operator", options.operatorKey);
  if (options.obfuscation) pass("--obfs-file", folder + uploadedObfuscation);

  const QString copy = "install -m 0755 " + folder + uploadedProgram + ' ' + installedProgram;
  // Not "status", which zsh keeps for itself. The lock is flock's own, so that nothing that init starts keeps
  // it.
  const QString locked = QString("flock -n -o -E %1 %2 ").arg(lockHeld).arg(setUpLock) + init.join(' ');
  return asRoot(target, copy) + " && " + asRoot(target, locked) + "; outcome=$?; rm -rf " + folder +
         "; exit $outcome";
}

Result<QJsonObject> nodeDescription(const QString& output) {
  const QStringList lines = output.split('\n');
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    QJsonObject object = QJsonDocument::fromJson(line->toUtf8()).object();
    if (line->startsWith('{') && object.contains("node_key")) return object;
  }
  return failure(tr("klv-node init printed no node description:\n%@", outputTail(printable(output))));
}

}  // namespace klv::app::SSHInstaller
