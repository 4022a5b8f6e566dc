#pragma once

#include <QProperty>

#include <QCoro/Task>

#include "apps/desktop/model/activity/activity_app.h"
#include "apps/desktop/support/clock.h"
#include "platform/desktop/desktop.h"

namespace klv::app {

/// Which applications use the network, and how. It samples while a page shows it, off the main thread, and
/// stores nothing.
class ActivityMonitor {
 public:
  static constexpr auto interval = 2s;

  /// A fixed list, for pictures.
  struct Preview {
    std::vector<ActivityApp> apps;
  };

  /// The desktop and the clock must outlive the monitor.
  ActivityMonitor(const platform::Desktop& desktop, Clock& clock);
  /// This one never samples.
  ActivityMonitor(const platform::Desktop& desktop, Clock& clock, Preview preview);
  ~ActivityMonitor();

  // The page keeps these two current, from before it appears.

  /// This machine's inside the tunnel, while that is on.
  std::optional<QString> tunnelAddress;
  /// The tunnel sends some destinations around it.
  bool hasBypassRules = false;

  /// In the order of display. The last list stays when sampling stops.
  QProperty<std::vector<ActivityApp>> apps;
  QProperty<bool> measuring;

  /// The first viewer starts the sampling, and with it the totals. The last one stops it.
  void appear();
  void disappear();

 private:
  struct Sampling;

  QCoro::Task<> tick();
  void stop();

  const platform::Desktop& desktop_;
  Clock& clock_;
  bool isPreview_ = false;
  int viewers_ = 0;
  std::unique_ptr<Sampling> sampling_;
};

}  // namespace klv::app
