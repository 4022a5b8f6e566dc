/*
 * Picks the tray icon by the tunnel's status first: setup, error and off are considered only while
 * the tunnel is invalid or disconnected. A needed setup takes precedence over an error, and a
 * silent node shows only while connected.
 */
#pragma once

#include "platform/host/tunnel_state.h"

namespace klv::app {

using platform::TunnelStatus;

/// What the tray icon says.
enum class MenuBarIcon { setup, off, error, connecting, connected, silent };

constexpr MenuBarIcon menuBarIcon(TunnelStatus status, bool needsSetup, bool hasError, bool nodeSilent) {
  switch (status) {
    case TunnelStatus::connecting:
    case TunnelStatus::reasserting:
    case TunnelStatus::disconnecting: return MenuBarIcon::connecting;
    case TunnelStatus::connected: return nodeSilent ? MenuBarIcon::silent : MenuBarIcon::connected;
    case TunnelStatus::invalid:
    case TunnelStatus::disconnected: break;
  }
  if (needsSetup) return MenuBarIcon::setup;
  return hasError ? MenuBarIcon::error : MenuBarIcon::off;
}

}  // namespace klv::app
