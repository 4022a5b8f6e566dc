#pragma once

#include "apps/desktop/kit/window.h"
#include "apps/desktop/model/activity/activity_monitor.h"
#include "apps/desktop/model/names/name_forwarder.h"
#include "apps/desktop/shell/settings_window.h"
#include "apps/desktop/shell/tray_icon.h"

namespace klv::app {

/// The running app: its models, and the windows and menu that show them. A tunnel outlives it.
class Application {
 public:
  /// The event loop ends with this when the app is to be started afresh.
  static constexpr int relaunchStatus = 75;

  Application(const platform::Desktop& desktop, Clock& clock);

  /// Acts on the command line of this start.
  void launch(const QStringList& arguments);
  /// Acts on that of a later start, which found this one running.
  void reopen(const QStringList& arguments);

  TunnelController& tunnel() { return tunnel_; }
  NetworkHub& hub() { return hub_; }
  Window& mainWindow() { return mainWindow_; }
  Window& settingsWindow() { return settingsWindow_; }
  QMenu& statusMenu() { return tray_.menu(); }

 private:
  Environment environment(const platform::Desktop& desktop, Clock& clock);
  void addShortcuts(Window& window);
  void obey(const QStringList& arguments);
  void turnVPN(bool on);
  /// Says why a launcher's "Turn VPN On" or "Turn VPN Off" could not be done, and what to do.
  void refuseTurning(bool on);

  TunnelController tunnel_;
  NameForwarder forwarder_;
  ActivityMonitor activity_;
  NetworkHub hub_;
  WindowRouter router_;
  Environment env_;
  State<SettingsTab> settingsTab_;
  Window mainWindow_;
  Window settingsWindow_;
  TrayIcon tray_;

  QPropertyNotifier windowRequests_;
  QPropertyNotifier bypassRequests_;
  Timer firstRun_;
  /// A wish to turn the VPN on or off, which waits a little for the controller to have loaded.
  Subscription wish_;
  Timer wishExpiry_;
};

}  // namespace klv::app
