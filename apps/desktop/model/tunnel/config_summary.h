#pragma once

#include <QStringList>
#include <optional>

namespace klv::app {

/// What the app shows of a tunnel configuration. The extension is the one that checks the text.
struct ConfigSummary {
  /// This machine's, inside the tunnel.
  QString address;
  QString endpointHost;
  QString nodeName;
  std::optional<QString> countryCode;
  std::optional<QString> timeZone;
  bool hasTLS = false;
  bool hasObfuscation = false;
  /// The node's, inside the tunnel.
  std::optional<QString> nodeAddress = firstHost(address);

  /// Nothing when the text lacks an address or an endpoint.
  static std::optional<ConfigSummary> parse(const QString& text);

  /// The address ending in .1 in the same /24, unless that is `address` itself.
  static std::optional<QString> firstHost(const QString& address);

  /// The country's flag emoji, or a globe.
  QString flag() const;
  /// Without an article.
  std::optional<QString> countryName() const;

  bool operator==(const ConfigSummary&) const = default;
};

/// The DNS servers of a tunnel with this configuration: those it names, else the one the extension falls back
/// on.
QStringList dnsServers(const QString& config);

/// The flag emoji of a two-letter country code, or a globe.
QString countryFlag(const std::optional<QString>& code);

}  // namespace klv::app
