#pragma once

#include "apps/desktop/model/activity/activity_monitor.h"

namespace klv::app::Snapshot {

/// Every kind of route, and figures of very different sizes. The app "mail" goes direct.
ActivityMonitor::Preview sampleActivity();

}  // namespace klv::app::Snapshot
