/*
 * Answers from an `ApplicationIndex` that is built at the first query and again when a menu
 * folder's time has changed.
 */
#include "platform/linux/desktop/desktop_applications.h"

namespace klv::platform {

std::optional<Application> DesktopApplications::at(const QString& path) { return index()->at(path); }

std::optional<Application> DesktopApplications::of(ProcessId process) {
  const std::optional<ProcessImage> image = imageOf(process);
  return image ? index()->of(*image) : std::nullopt;
}

std::shared_ptr<const ApplicationIndex> DesktopApplications::index() {
  std::vector<fs::file_time_type> times;
  std::error_code missing;
  // A missing folder yields a fixed time instead of an exception, so its later appearance counts
  // as a change. The times are taken before the build, so a change during it shows at the next
  // query.
  for (const QString& folder : folders_) times.push_back(fs::last_write_time(folder.toStdString(), missing));

  const std::scoped_lock lock(mutex_);
  if (!index_ || times != folderTimes_) {
    index_ = std::make_shared<ApplicationIndex>(folders_);
    folderTimes_ = std::move(times);
  }
  return index_;
}

}  // namespace klv::platform
