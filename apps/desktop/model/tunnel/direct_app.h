#pragma once

#include <QStringList>

#include "platform/desktop/applications.h"

namespace klv::app {

/// An application whose traffic goes around the tunnel, by way of the addresses that it was seen to use.
struct DirectApp {
  static constexpr qsizetype maxIPs = 256;

  /// Its identity: `platform::Application::path`.
  QString path;
  /// As it was when the user chose it.
  QString name;
  /// Oldest first.
  QStringList ips;

  /// Whether traffic to `address` would leave through the internet.
  static bool routable(const QString& address);

  /// Takes the routable addresses that are new, and tells whether there were any.
  bool learn(const QStringList& addresses);

  /// Its present name while it is installed, else `name`.
  QString displayName(platform::Applications& installed) const;

  bool revealsToGoogle() const;

  bool operator==(const DirectApp&) const = default;
};

}  // namespace klv::app
