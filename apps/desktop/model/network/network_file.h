#pragma once

#include <QString>
#include <optional>

#include "core/base/files.h"
#include "platform/desktop/desktop.h"

namespace klv::app {

/// What a network's file holds. No secret is among it.
struct NetworkFile {
  /// "log", or "bundle" for a guest.
  QString kind = "log";
  /// In base64, as the core gave it.
  std::optional<QString> copy;
  std::optional<QString> networkID;
  bool recoveryConfirmed = true;
  bool pendingPush = false;

  /// Nothing unless the file is a JSON object of texts.
  static std::optional<NetworkFile> read(const fs::path& path);
  Result<> write(const fs::path& path) const;

  bool operator==(const NetworkFile&) const = default;
};

/// The folder with one file for each network on this machine.
class NetworksFolder {
 public:
  explicit NetworksFolder(const platform::Desktop& desktop) : desktop_(desktop) {}

  /// Makes the folder, and fails unless files can be written there.
  Result<> prepare() const;

  std::vector<fs::path> files() const;
  fs::path fileOf(const QString& networkID) const;

  /// Into the subfolder "removed", where nothing is ever overwritten. A missing file is no failure.
  Result<> moveToRemoved(const fs::path& file, qint64 unixTime) const;

  /// Copies the file of the older layout, which held one network, into the folder. Once that has worked it
  /// does nothing.
  void migrateSingleNetwork() const;

 private:
  fs::path path() const { return desktop_.folders.data / "networks"; }
  Result<> migrate() const;

  const platform::Desktop& desktop_;
};

}  // namespace klv::app
