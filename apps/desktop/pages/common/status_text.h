#pragma once

#include "apps/desktop/kit/style.h"

// What the window, the menu and the panel say about the tunnel.

namespace klv::app {

class TunnelController;
struct ConfigSummary;

namespace StatusText {

/// "Protected", "Off".
QString title(const TunnelController& tunnel);
/// What that means for the user. It may be empty.
QString detail(const TunnelController& tunnel);

}  // namespace StatusText

/// A configuration that was written by hand counts only while the VPN is on.
bool needsSetup(const TunnelController& tunnel);

/// Whether the VPN's switch may be used. Turning off is allowed whatever else is wrong.
bool canSwitch(const TunnelController& tunnel);

/// The tunnel is down, and its lock still keeps the internet away until the user turns the VPN off.
bool isLockedOut(const TunnelController& tunnel);

/// What a configuration that waits will change, and when.
QString pendingText(const ConfigSummary& pending);

/// The flag, and the country or else the server.
QString placeText(const ConfigSummary& summary);

kit::Color pingColor(const TunnelController& tunnel);
QString pingText(const TunnelController& tunnel);

}  // namespace klv::app
