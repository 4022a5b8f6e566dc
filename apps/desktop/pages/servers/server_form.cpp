#include "apps/desktop/pages/servers/server_form.h"

#include <QDir>

#include "apps/desktop/model/install/ssh_config.h"
#include "apps/desktop/pages/common/formats.h"
#include "apps/desktop/support/localization.h"

namespace klv::app {
namespace {

int portNumber(const QString& text) {
  bool isNumber = false;
  const int number = text.toInt(&isNumber);
  return isNumber && text == text.trimmed() ? number : SSHTarget().port;
}

}  // namespace

QString ServerForm::defaultKeyPath() {
  const QString file = ".ssh/id_ed25519";
  return QDir::home().exists(file) ? "~/" + file : QString();
}

bool ServerForm::applySSHConfig() const {
  const QString typed = host->trimmed();
  const auto entry = SSHConfig::entry(typed);
  const bool isAlias = entry && entry->hostName && *entry->hostName != typed;
  address.set(isAlias ? entry->hostName : std::nullopt);
  if (!entry) return false;
  if (entry->user) user.set(*entry->user);
  if (entry->port) port.set(QString::number(*entry->port));
  if (entry->identityFile) {
    keyPath.set(*entry->identityFile);
    auth.set(AuthKind::key);
  }
  return true;
}

void ServerForm::prefill(const ConfigSummary& config) const {
  if (!host->isEmpty()) return;
  host.set(config.endpointHost);
  name.set(config.nodeName);
  country.set(config.countryCode.value_or(QString()));
  timeZone.set(config.timeZone.value_or(QString()));
  wgInterface.set("wg-klv0");

  const QString source = tr("your VPN config");
  prefilledFrom.set(applySSHConfig() ? tr("%@ and %@", source, QString("~/.ssh/config")) : source);
}

bool ServerForm::isComplete() const {
  return !host->isEmpty() && (auth() == AuthKind::key || !password->isEmpty());
}

SSHTarget ServerForm::target() const {
  SSHTarget login{.host = host->trimmed(), .user = user(), .port = portNumber(port())};
  if (auth() == AuthKind::password) {
    login.password = password();
  } else if (!keyPath->isEmpty()) {
    login.keyPath = keyPath();
  }
  return login;
}

NetworkStore::ServerDetails ServerForm::details() const {
  return {.name = ifEmpty(name(), host()),
          .wgInterface = wgInterface(),
          .country = country(),
          .timeZone = timeZone()};
}

}  // namespace klv::app
