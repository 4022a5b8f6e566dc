#pragma once

#include <QStringList>
#include <map>

#include "platform/linux/desktop/processes.h"

namespace klv::platform {

class DesktopEntry;

/// Which programs make up each application that the desktop's menus show.
///
/// An application owns the program that its entry starts, and all of a folder that is evidently its own, such
/// as /opt/NAME or /usr/lib/NAME. It never owns an interpreter or a launcher, only the script that it hands
/// one: or choosing it as a direct app would take unrelated programs out of the tunnel.
class ApplicationIndex {
 public:
  /// An entry in an earlier folder hides one of the same name in a later one.
  explicit ApplicationIndex(const QStringList& folders);

  std::optional<Application> at(const QString& path) const;
  std::optional<Application> of(const ProcessImage& image) const;

 private:
  void add(const Application& application, const DesktopEntry& entry);
  std::optional<Application> owning(const fs::path& program) const;

  std::map<QString, Application> byEntry_;
  /// Programs, scripts and folders.
  std::map<fs::path, Application> byPath_;
  /// A sandboxed application's files have no path on this side, but its processes run in a unit named for it.
  std::map<std::string, Application> byUnitPrefix_;
};

}  // namespace klv::platform
