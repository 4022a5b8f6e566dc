#pragma once

#include <map>
#include <memory>

#include "apps/desktop/model/activity/activity_app.h"
#include "platform/desktop/socket_table.h"

namespace klv::app {

/// Says under which row of the activity list a socket belongs. It looks each process up once.
class AppGroups {
 public:
  static constexpr size_t maxProcesses = 2000;

  explicit AppGroups(std::shared_ptr<platform::Applications> applications)
      : applications_(std::move(applications)) {}

  /// A row with no traffic yet. It may block.
  ActivityApp groupFor(const platform::RawConnection& socket);

 private:
  std::shared_ptr<platform::Applications> applications_;
  std::map<platform::ProcessId, ActivityApp> known_;
};

}  // namespace klv::app
