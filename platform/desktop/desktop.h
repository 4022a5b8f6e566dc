#pragma once

#include <memory>
#include <string>

#include "platform/desktop/app_folders.h"

namespace klv::platform {

class Applications;
class Autostart;
class ExtensionManager;
class Keychain;
class NotificationCenter;
class Preferences;
class SocketTable;
class SystemSettings;
class TunnelSockets;
class VpnManager;

/// Everything that the app's model asks of the system. It outlives the model. The services are shared so that
/// background work can hold on to the one it uses.
struct Desktop {
  AppFolders folders;
  /// As the user's account has it, which may be empty.
  std::string userFullName;
  std::string computerName;
  std::shared_ptr<Preferences> preferences;
  std::shared_ptr<Keychain> keychain;
  std::shared_ptr<NotificationCenter> notifications;
  std::shared_ptr<Autostart> autostart;
  std::shared_ptr<SystemSettings> settings;
  std::shared_ptr<Applications> applications;
  std::shared_ptr<SocketTable> sockets;
  std::shared_ptr<TunnelSockets> tunnelSockets;
  std::shared_ptr<ExtensionManager> extensions;
  std::shared_ptr<VpnManager> vpn;
};

/// A desktop that touches nothing outside the process, for drawing pictures of the app. Preferences and
/// secrets stay in memory, it has no folders, and there is no tunnel to be had.
Desktop detachedDesktop();

}  // namespace klv::platform
