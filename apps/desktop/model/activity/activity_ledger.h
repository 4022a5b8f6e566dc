#pragma once

#include <QHash>

#include "apps/desktop/model/activity/app_groups.h"
#include "apps/desktop/model/activity/route_rules.h"
#include "apps/desktop/support/clock.h"

namespace klv::app {

/// Turns the sockets' counters into each application's rates and totals, from its first sample on.
class ActivityLedger {
 public:
  static constexpr size_t maxApps = 80;

  explicit ActivityLedger(std::shared_ptr<platform::Applications> applications)
      : groups_(std::move(applications)) {}

  /// Gives every application that has had a listed connection, in the order of display. It may block.
  std::vector<ActivityApp> record(const std::vector<RawConnection>& sample, const Routing& routing,
                                  Instant now);

 private:
  struct Counts {
    uint64_t in = 0;
    uint64_t out = 0;
  };
  struct Socket {
    /// The system's, at the last sample.
    Counts counters;
    Counts total;
  };
  struct Account {
    ActivityApp app;
    bool listed = false;
  };

  std::vector<ActivityApp> listing() const;

  AppGroups groups_;
  std::optional<Instant> lastSample_;
  /// Those of the last sample, by key.
  QHash<QString, Socket> sockets_;
  /// By the application's id.
  std::map<QString, Account> accounts_;
};

}  // namespace klv::app
