#pragma once

#include <QJsonObject>
#include <functional>

#include <QCoro/Task>

#include "apps/desktop/model/install/ssh_target.h"
#include "apps/desktop/support/clock.h"

/// Makes a Linux host a node, through the system's OpenSSH programs. Every failure is a sentence to show.
namespace klv::app::SSHInstaller {

using app::HostKey;

struct Options {
  /// The node program on this machine.
  QString binary;
  /// The network's parameters, unless this is its first server.
  std::optional<QString> obfuscation;
  /// "klv0" when it is blank.
  QString wgInterface;
  /// Left out unless it has two letters.
  QString country;
  QString timeZone;
  /// The public key of the admin who may share the server.
  QString operatorKey;
};

using Progress = std::function<void(const QString&)>;

/// Reads the key that the server shows to a connection such as the installation's, through the user's SSH
/// configuration, for the user to confirm.
QCoro::Task<Result<HostKey>> hostKey(SSHTarget target);

/// Uploads the program and runs its set-up. Gives the description that the node printed.
/// The steps' time limits run on `clock`.
QCoro::Task<Result<QJsonObject>> install(SSHTarget target, HostKey hostKey, Options options,
                                         Progress progress, Clock& clock = systemClock());

/// `log` is the file form of the network's log.
QCoro::Task<Result<>> importLog(SSHTarget target, HostKey hostKey, QByteArray log,
                                Clock& clock = systemClock());

/// The remote command that installs what was uploaded to `folder`, removes the folder and sets the node up
/// for `publicHost`, with the parameters on standard input.
QString setUpCommand(const SSHTarget& target, const Options& options, const QString& folder,
                     const QString& publicHost);

/// The last line of the set-up's output that describes a node.
Result<QJsonObject> nodeDescription(const QString& output);

}  // namespace klv::app::SSHInstaller
