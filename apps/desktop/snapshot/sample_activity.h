#pragma once

#include "apps/desktop/model/activity/activity_monitor.h"
#include "apps/desktop/model/tunnel/tunnel_controller.h"

namespace klv::app::Snapshot {

/// Every kind of route, and figures of very different sizes. The app "mail" goes direct.
ActivityMonitor::Preview sampleActivity();

/// Makes that the user's own choice, as the app's connections say it is.
void sendMailDirect(TunnelController& tunnel);

}  // namespace klv::app::Snapshot
