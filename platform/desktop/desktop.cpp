/*
 * Builds a `Desktop` that needs nothing from the real system. One `DetachedSystem` object stands
 * behind eight of the services, while preferences and secrets get in-memory objects of their own.
 * Requests that would need the system fail with one shared message, while orders to show something
 * are dropped and lookups find nothing. The start at login is the one setting that the shared
 * object remembers.
 */
#include "platform/desktop/desktop.h"

#include "platform/desktop/applications.h"
#include "platform/desktop/autostart.h"
#include "platform/desktop/extension_manager.h"
#include "platform/desktop/memory_keychain.h"
#include "platform/desktop/notification_center.h"
#include "platform/desktop/preferences.h"
#include "platform/desktop/socket_table.h"
#include "platform/desktop/system_settings.h"
#include "platform/desktop/tunnel_sockets.h"
#include "platform/desktop/vpn_manager.h"

namespace klv::platform {
namespace {

// A `Failure` converts to a `Result` of any value type, so plain methods and coroutines can both
// return it.
Failure detached() { return fail("not available in this mode"); }

// The overrides are private and are reached through the interfaces, where they are public.
class DetachedSystem : public NotificationCenter,
                       public Autostart,
                       public SystemSettings,
                       public Applications,
                       public SocketTable,
                       public TunnelSockets,
                       public ExtensionManager,
                       public VpnManager {
  void post(const QString&, const QString&, const QString&) override {}
  void remove(const QString&) override {}

  bool enabled() const override { return startsAtLogin_; }
  // Succeeds and is remembered, so that `enabled()` agrees with what was last set.
  Result<> setEnabled(bool enabled) override {
    startsAtLogin_ = enabled;
    return {};
  }

  RegionalSettings regional() const override { return {}; }
  QCoro::Task<Result<>> setTimeZone(QString) override { co_return detached(); }
  // The pictures show the pages as a desktop with settings pages has them.
  bool canOpen(SettingsPane) const override { return true; }
  void open(SettingsPane) override {}
  void openUrl(const QString&) override {}

  std::optional<Application> at(const QString&) override { return std::nullopt; }
  std::optional<Application> of(ProcessId) override { return std::nullopt; }

  // A failure and not an empty list, which would claim that the machine has no sockets.
  // `watchSenders` keeps its inherited answer, which is no watch.
  Result<std::vector<RawConnection>> read(Detail) override { return detached(); }
  std::optional<QString> tunnelHolding(const QString&) override { return std::nullopt; }

  Result<UniqueFd> openEcho(Ipv4) override { return detached(); }
  Result<UniqueFd> listen(uint16_t) override { return detached(); }

  // Succeeds with the defaults: not enabled, an empty version and no bundled one. `activate` then
  // fails without ever calling its callback.
  QCoro::Task<Result<ExtensionProperties>> properties() override { co_return ExtensionProperties{}; }
  QCoro::Task<Result<>> activate(std::function<void()>) override { co_return detached(); }

  // Fails, since an empty optional would be a success that says no profile exists.
  QCoro::Task<Result<std::optional<Profile>>> load() override { co_return detached(); }
  QCoro::Task<Result<>> save(Profile) override { co_return detached(); }
  QCoro::Task<Result<>> start() override { co_return detached(); }
  QCoro::Task<Result<>> stop() override { co_return detached(); }
  QCoro::Task<Result<>> suspend() override { co_return detached(); }
  QCoro::Task<Result<std::string>> sendProviderMessage(std::string,
                                                       std::optional<std::chrono::milliseconds>) override {
    co_return detached();
  }
  TunnelState state() const override { return {}; }

  bool startsAtLogin_ = false;
};

}  // namespace

// The eight pointers share one owner count, so the object lives until the last of them is dropped.
// Folders and names are not set here and stay empty.
Desktop detachedDesktop() {
  const auto system = std::make_shared<DetachedSystem>();
  return {
      .preferences = std::make_shared<Preferences>(),
      .keychain = std::make_shared<MemoryKeychain>(),
      .notifications = system,
      .autostart = system,
      .settings = system,
      .applications = system,
      .sockets = system,
      .tunnelSockets = system,
      .extensions = system,
      .vpn = system,
  };
}

}  // namespace klv::platform
