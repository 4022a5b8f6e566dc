#pragma once

#include <QString>
#include <optional>

#include "core/base/result.h"

namespace klv::app {

/// One SSH login.
struct SSHTarget {
  QString host;
  QString user = "root";
  int port = 22;
  /// Without one, or with an empty one, the client tries the user's own keys. It may begin with "~".
  std::optional<QString> keyPath;
  /// An empty one is none.
  std::optional<QString> password;

  /// Fails for a host or user that the SSH programs would read as something else, and for an IPv6 address,
  /// which a node cannot have as its own.
  Result<> check() const;

  bool operator==(const SSHTarget&) const = default;
};

/// A server's key, as the user confirms it. Every later connection accepts this key and no other.
struct HostKey {
  /// In the form of a known-hosts file.
  QString line;
  /// "SHA256:…".
  QString fingerprint;
  /// "ED25519".
  QString type;

  bool operator==(const HostKey&) const = default;
};

}  // namespace klv::app
