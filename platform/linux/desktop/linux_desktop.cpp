#include "platform/linux/desktop/linux_desktop.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

#include "core/base/descriptor_limit.h"
#include "platform/linux/desktop/bus_notifications.h"
#include "platform/linux/desktop/desktop_applications.h"
#include "platform/linux/desktop/file_preferences.h"
#include "platform/linux/desktop/host_client.h"
#include "platform/linux/desktop/host_sockets.h"
#include "platform/linux/desktop/kernel_socket_table.h"
#include "platform/linux/desktop/pkexec_extension_manager.h"
#include "platform/linux/desktop/secret_service_keychain.h"
#include "platform/linux/desktop/session_settings.h"
#include "platform/linux/desktop/xdg_autostart.h"

namespace klv::platform {
namespace {

fs::path userFolder(QStandardPaths::StandardLocation location) {
  return QStandardPaths::writableLocation(location).toStdString();
}

std::string userFullName() {
  const passwd* account = getpwuid(getuid());
  // Room and telephone numbers may follow.
  const std::string details = account && account->pw_gecos ? account->pw_gecos : "";
  return details.substr(0, details.find(','));
}

}  // namespace

std::unique_ptr<Preferences> linuxPreferences() {
  return FilePreferences::open(userFolder(QStandardPaths::GenericConfigLocation) /
                               "Kalvoren/preferences.json");
}

Desktop linuxDesktop() {
  // The usual soft limit of 1024 is kept for programs that use `select`. The app does not, and its name
  // forwarder holds two descriptors for every connection that it relays.
  lift_descriptor_limit();
  const fs::path config = userFolder(QStandardPaths::GenericConfigLocation);
  const fs::path executable = QCoreApplication::applicationFilePath().toStdString();
  const fs::path programs = executable.parent_path();
  const auto host = std::make_shared<HostClient>(hostSocketPath);
  const fs::path runtime = userFolder(QStandardPaths::RuntimeLocation) / "Kalvoren";
  return {
      .folders = {.home = userFolder(QStandardPaths::HomeLocation),
                  .data = userFolder(QStandardPaths::GenericDataLocation) / "Kalvoren",
                  .runtime = runtime,
                  .programs = programs},
      .userFullName = userFullName(),
      .computerName = QSysInfo::machineHostName().toStdString(),
      .preferences = linuxPreferences(),
      .keychain = std::make_shared<SecretServiceKeychain>(),
      .notifications = std::make_shared<BusNotifications>(runtime / "notices.json"),
      .autostart = std::make_shared<XdgAutostart>(config / "autostart", executable),
      .settings = std::make_shared<SessionSettings>(),
      .applications = std::make_shared<DesktopApplications>(
          QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)),
      .sockets = std::make_shared<KernelSocketTable>(),
      .tunnelSockets = std::make_shared<HostSockets>(),
      .extensions = std::make_shared<PkexecExtensionManager>(host, programs / extensionID),
      .vpn = host,
  };
}

}  // namespace klv::platform
