#include "apps/desktop/model/install/ssh_target.h"

#include <QRegularExpression>

#include "apps/desktop/support/localization.h"

namespace klv::app {

Result<> SSHTarget::check() const {
  static const QRegularExpression hostName(R"(\A\w[\w.-]*\z)");
  // scp takes ":" and "/" for the start of a path.
  static const QRegularExpression loginName(R"(\A(?!-)[^\p{Z}\p{C}:/]+\z)");

  if (host.count(':') > 1)
    return failure(tr("Use the server's IPv4 address or host name; IPv6 isn't supported."));
  if (!hostName.match(host).hasMatch()) return failure(tr("That isn't an IP address or host name."));
  if (!loginName.match(user).hasMatch()) return failure(tr("That isn't a user name."));
  return {};
}

}  // namespace klv::app
