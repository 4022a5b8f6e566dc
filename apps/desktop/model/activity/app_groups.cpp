/*
 * Assigns a socket to the tunnel's row, to an application's or to the shared one for system
 * services. The answer is remembered by process id and start time, so a pid that is used again is
 * looked up afresh.
 */
#include "apps/desktop/model/activity/app_groups.h"

#include "apps/desktop/support/localization.h"

namespace klv::app {
namespace {

ActivityApp rowOf(const std::optional<platform::Application>& application) {
  if (!application) return {.id = ActivityApp::systemID, .name = tr("System services"), .isSystem = true};
  const auto& [path, identifier, name, icon] = *application;
  // The name is a second chance for packages whose identifier has neither prefix: "Google Chrome"
  // matches in whatever case.
  return {.id = path,
          .name = name,
          .bundlePath = path,
          .isGoogleApp = identifier.startsWith("com.google.") || identifier.startsWith("google-") ||
                         name.contains("chrome", Qt::CaseInsensitive)};
}

}  // namespace

ActivityApp AppGroups::groupFor(const platform::RawConnection& socket) {
  // Never by the process's name, which any program can take.
  if (socket.isCarrier) return {.id = ActivityApp::tunnelID, .name = tr("Kalvoren tunnel")};
  if (const auto found = known_.find(socket.process); found != known_.end()) return found->second;
  // Dropping everything bounds the memory and costs no more than new lookups.
  if (known_.size() >= maxProcesses) known_.clear();
  // A process without an application is remembered too, as a service, and does not cause a lookup
  // at each sample.
  return known_[socket.process] = rowOf(applications_->of(socket.process));
}

}  // namespace klv::app
