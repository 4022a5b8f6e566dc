#pragma once

#include <QString>
#include <QUuid>
#include <optional>

namespace klv::app {

/// One address, network or domain whose traffic goes around the tunnel.
struct BypassRule {
  QUuid id = QUuid::createUuid();
  /// As `normalize` gave it.
  QString value;
  /// Only rules of an earlier version have one.
  std::optional<QString> preset;

  /// The rule in what the user typed or pasted: an IPv4 address, an IPv4 network or a lower-case domain.
  static std::optional<QString> normalize(const QString& text);
  static bool isIPv4(const QString& text);

  bool revealsToGoogle() const;

  bool operator==(const BypassRule&) const = default;
};

}  // namespace klv::app
