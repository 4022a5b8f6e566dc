#pragma once

#include <QProperty>
#include <vector>

#include <QCoro/Task>

#include "apps/desktop/model/tunnel/bypass_rule.h"
#include "apps/desktop/model/tunnel/config_summary.h"
#include "apps/desktop/model/tunnel/direct_app.h"
#include "apps/desktop/model/tunnel/extension_state.h"
#include "apps/desktop/model/tunnel/live_stats.h"
#include "apps/desktop/model/tunnel/location_audit.h"
#include "apps/desktop/model/tunnel/menu_bar_icon.h"
#include "apps/desktop/model/tunnel/transport_kind.h"
#include "apps/desktop/support/clock.h"
#include "apps/desktop/support/event.h"
#include "platform/desktop/desktop.h"

namespace klv::app {

/// The app's one controller of the tunnel, on the main thread. Pages bind to its properties and to the
/// functions derived from them. A running tunnel outlives it, and the next controller picks that up.
class TunnelController {
 public:
  static constexpr size_t historyLength = 60;

  /// A fixed state, for pictures.
  struct Preview {
    TunnelStatus status = TunnelStatus::disconnected;
    ExtensionState extensionState = ExtensionState::active;
    std::optional<ConfigSummary> summary;
    LiveStats stats;
    double connectedFor = 0;
    std::vector<ThroughputSample> history;
    TransportKind transport = TransportKind::tls;
    KillSwitch killSwitch = KillSwitch::whileConnected;
    std::optional<QString> error;
    std::optional<double> silentFor;
  };

  /// The desktop and the clock must outlive the controller.
  TunnelController(const platform::Desktop& desktop, Clock& clock);
  /// This one starts nothing, and assigning its settings has no effect outside it.
  TunnelController(const platform::Desktop& desktop, Clock& clock, Preview preview);
  ~TunnelController();

  // Settings. Anyone may assign them: they are stored, and passed on to a running tunnel.

  QProperty<TransportKind> transport;
  QProperty<KillSwitch> killSwitch;
  QProperty<std::vector<BypassRule>> bypass;

  // State. Only the controller assigns it.

  QProperty<TunnelStatus> status;
  QProperty<ExtensionState> extensionState;
  QProperty<MenuBarIcon> icon;
  QProperty<std::optional<QString>> lastError;
  QProperty<std::optional<QDateTime>> connectedSince;
  /// Nothing can leave outside the tunnel, even if it drops. Promise that only while this holds: any bypass
  /// turns the lock off, whatever `killSwitch` says.
  QProperty<bool> lockInForce;

  /// The configuration in force.
  QProperty<std::optional<ConfigSummary>> summary;
  /// A newer one, which waits for the running tunnel to take it or for a reconnect.
  QProperty<std::optional<ConfigSummary>> pending;
  QProperty<bool> configIsNetwork;
  /// A changed setting reaches the running tunnel only by a reconnect.
  QProperty<bool> pendingRestart;
  /// The app's newer extension waits until the tunnel is down.
  QProperty<bool> updatePending;

  QProperty<LiveStats> stats;
  /// Oldest first, one sample a second.
  QProperty<std::vector<ThroughputSample>> history;
  /// The smoothed round trip to the node, in seconds.
  QProperty<std::optional<double>> latency;
  QProperty<bool> nodeSilent;
  /// Seconds since a silent node last answered.
  QProperty<double> silentFor;

  QProperty<std::vector<DirectApp>> directApps;
  QProperty<std::vector<LocationSignal>> locationSignals;

  /// Asks the windows to show the bypass rules and direct apps.
  Event openBypassPage;

  bool isConnected() const;
  /// Connecting, reasserting or disconnecting.
  bool isBusy() const;
  /// Connected, connecting or reasserting.
  bool isOn() const;
  bool canConnect() const;
  /// The settings ask for the lock.
  bool wantsSystemLock() const;
  /// The running tunnel was started with the lock set otherwise.
  bool killSwitchModeOutdated() const;

  void toggle();
  QCoro::Task<> connect();
  /// Also lifts a lock that a dropped tunnel left in force.
  QCoro::Task<> disconnect();
  void reconnectNow();
  void switchToPending();
  void dismissError();

  /// Stores a configuration and hands it to a running tunnel. `name` is "network:" and the network's id.
  /// When it is invalid or cannot be stored, this sets `lastError` and returns false.
  bool applyConfig(const QString& text, const QString& name);
  /// Whether exactly this text is the stored configuration.
  bool holdsConfig(const QString& text) const;
  /// The name that came with the stored configuration; empty when there is none.
  QProperty<QString> configName;

  void setNames(const QString& table);

  void activateExtension();
  /// Brings up the place where the user allows the extension, which is the system's own prompt.
  void openExtensionSettings();

  /// The rules, then the direct apps' addresses, as the extension receives them.
  QStringList bypassValues() const;
  bool isDirect(const QString& app) const;
  /// `seen` holds the addresses that the application is already known to use.
  void setDirect(const QString& app, const QString& name, bool on, const QStringList& seen = {});
  QString displayName(const DirectApp& app) const;

  /// With no signals given it reads this machine's, unless it is a preview.
  void auditLocation(const std::optional<SystemSignals>& system = std::nullopt);
  std::vector<LocationSignal> locationProblems() const;
  std::vector<LocationSignal> locationSettingProblems() const;
  /// Ends once the fix is made, which may take the user's answer to a prompt.
  QCoro::Task<> apply(SignalFix fix);

  /// The last changes between a silent and an answering node, oldest first, for the support report.
  QStringList diagnosticEvents() const;
};

}  // namespace klv::app
