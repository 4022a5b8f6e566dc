#pragma once

#include <map>
#include <set>
#include <thread>

#include "platform/desktop/extension_manager.h"
#include "platform/desktop/socket_table.h"
#include "platform/desktop/system_settings.h"
#include "platform/desktop/tunnel_sockets.h"

namespace klv::testing {

/// What the controller asks of the system besides the tunnel. Change it only while no background work runs.
class ScriptedSystem : public platform::ExtensionManager,
                       public platform::TunnelSockets,
                       public platform::SocketTable,
                       public platform::Applications,
                       public platform::SystemSettings {
 public:
  platform::ExtensionProperties extension{.isEnabled = true, .version = "1", .bundledVersion = "1"};
  Result<> activationResult;
  int activations = 0;

  /// The addresses that answer an echo.
  std::set<Ipv4> answering;

  std::vector<platform::RawConnection> connections;
  /// What the watch of senders tells, while one lives.
  Senders senders;
  /// The names of the tunnel interfaces, by address.
  std::map<QString, std::optional<QString>> tunnels;
  /// The applications' paths, which are also their names.
  std::map<platform::ProcessId, QString> processes;

  QString timeZone = "Europe/London";
  /// Whether the desktop has settings pages to open.
  bool opensSettings = true;
  Result<> timeZoneResult;

 private:
  QCoro::Task<Result<platform::ExtensionProperties>> properties() override { co_return auto(extension); }
  QCoro::Task<Result<>> activate(std::function<void()> onNeedsApproval) override;

  Result<UniqueFd> openEcho(Ipv4 peer) override;
  Result<UniqueFd> listen(uint16_t) override { return fail("not scripted"); }

  Result<std::vector<platform::RawConnection>> read(Detail) override { return connections; }
  std::unique_ptr<Watch> watchSenders(std::function<bool(platform::ProcessId)> among,
                                      Senders onSenders) override;
  std::optional<QString> tunnelHolding(const QString& address) override { return tunnels[address]; }
  std::optional<platform::Application> at(const QString&) override { return std::nullopt; }
  std::optional<platform::Application> of(platform::ProcessId process) override;

  platform::RegionalSettings regional() const override { return {.timeZone = timeZone}; }
  QCoro::Task<Result<>> setTimeZone(QString zone) override;
  bool canOpen(platform::SettingsPane) const override { return opensSettings; }
  void open(platform::SettingsPane) override {}
  void openUrl(const QString&) override {}

  std::vector<std::jthread> responders_;
};

}  // namespace klv::testing
