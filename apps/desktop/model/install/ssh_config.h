#pragma once

#include <QString>
#include <optional>

/// Looks hosts up in the user's OpenSSH configuration, to fill in a login. It knows literal names only: no
/// wildcards, no Match and no Include.
namespace klv::app::SSHConfig {

struct Entry {
  std::optional<QString> user;
  std::optional<int> port;
  /// As written, perhaps with a tilde.
  std::optional<QString> identityFile;
  /// Where the client really connects, with "%h" filled in.
  std::optional<QString> hostName;

  bool operator==(const Entry&) const = default;
};

/// From the first block that has `host` among its names or as its HostName. Without `text` it reads
/// ~/.ssh/config.
std::optional<Entry> entry(const QString& host, const std::optional<QString>& text = std::nullopt);

}  // namespace klv::app::SSHConfig
