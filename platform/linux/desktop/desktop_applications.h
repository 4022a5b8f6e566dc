#pragma once

#include <mutex>

#include "platform/linux/desktop/application_index.h"

namespace klv::platform {

/// The applications of the desktop's menus, kept up to date as they are installed and removed.
class DesktopApplications : public Applications {
 public:
  explicit DesktopApplications(QStringList folders) : folders_(std::move(folders)) {}

  std::optional<Application> at(const QString& path) override;
  std::optional<Application> of(ProcessId process) override;

 private:
  std::shared_ptr<const ApplicationIndex> index();

  const QStringList folders_;
  std::mutex mutex_;
  std::vector<fs::file_time_type> folderTimes_;
  std::shared_ptr<const ApplicationIndex> index_;
};

}  // namespace klv::platform
