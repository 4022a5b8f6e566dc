/*
 * Reduces what a user typed or pasted to one canonical rule, or to nothing if it is no IPv4
 * address, IPv4 network or domain.
 */
#include "apps/desktop/model/tunnel/bypass_rule.h"

#include <QRegularExpression>

#include "apps/desktop/model/tunnel/google.h"
#include "core/base/ip.h"

namespace klv::app {

std::optional<QString> BypassRule::normalize(const QString& text) {
  static const QRegularExpression number(R"(\A[+-]?[0-9]+\z)");
  static const QRegularExpression domain(R"(\A([a-z0-9]([a-z0-9-]{0,61}[a-z0-9])?\.)+[a-z]{2,63}\z)");

  QString location = text.trimmed().toLower();
  if (location.contains("://")) location = location.section("://", 1);
  QString host = location.section('/', 0, 0).section(':', 0, 0);
  const QString rest = location.section('/', 1);

  // Only a number after the slash is a prefix: `example.com/a` becomes a domain, `example.com/24`
  // is refused. A number too large for an int reads as 0 and is refused too.
  if (number.match(rest).hasMatch()) {
    const int prefix = rest.toInt();
    if (prefix < 1 || prefix > 32 || !isIPv4(host)) return std::nullopt;
    return host + '/' + QString::number(prefix);
  }
  if (isIPv4(host) || domain.match(host).hasMatch()) return host;
  return std::nullopt;
}

bool BypassRule::isIPv4(const QString& text) { return Ipv4::parse(text.toStdString()).has_value(); }

bool BypassRule::revealsToGoogle() const { return isGoogleDomain(value); }

}  // namespace klv::app
