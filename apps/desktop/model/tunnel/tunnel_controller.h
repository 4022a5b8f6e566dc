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
#include "apps/desktop/model/tunnel/stored_config.h"
#include "apps/desktop/model/tunnel/stored_settings.h"
#include "apps/desktop/support/clock.h"
#include "apps/desktop/support/event.h"
#include "apps/desktop/support/lifetime.h"
#include "platform/desktop/desktop.h"
#include "platform/host/profile.h"

namespace klv::app {

class AppRouter;
struct CommandReply;
struct StatsReply;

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
  /// The name that came with the stored configuration; empty when there is none.
  QProperty<QString> configName;
  QProperty<bool> configIsNetwork;
  /// A changed setting reaches the running tunnel only by a reconnect.
  QProperty<bool> pendingRestart;
  /// The app's newer extension waits until the tunnel is down.
  QProperty<bool> updatePending;

  QProperty<LiveStats> stats;
  /// False once the tunnel has left a request for `stats` unanswered, until it answers one again.
  QProperty<bool> statsCurrent{true};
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
  /// When it is invalid or its key cannot be stored, this sets `lastError` and returns false.
  bool applyConfig(const QString& text, const QString& name);
  /// Whether exactly this text is the stored configuration.
  bool holdsConfig(const QString& text) const;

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
  /// False for a page of settings that this desktop does not have.
  bool canApply(const SignalFix& fix) const;
  /// The node's own leak-check page, which only the tunnel reaches; none while it is not connected.
  std::optional<QString> checkPageUrl() const;
  /// Opens that page in the browser once the node is seen to answer on its port, within a few seconds.
  /// False when it does not: an installed node serves the page only when its owner turns it on.
  QCoro::Task<bool> openCheckPage();

  /// The last changes between a silent and an answering node, oldest first, for the support report.
  QStringList diagnosticEvents() const;

 private:
  TunnelController(const platform::Desktop& desktop, Clock& clock, bool isPreview);
  QCoro::Task<> stop(bool thenRestart);
  void reportUnsaved(const Result<>& stored);

  // tunnel_controller_profile.cpp
  QCoro::Task<> loadProfile();
  platform::Profile profileFor(const QString& config) const;
  void reconcileRunningConfig();
  bool profileIsBehind() const;
  void transportChanged();
  void killSwitchChanged();
  QCoro::Task<> switchConfig(QString text, ConfigSummary next);
  using Amendment = std::function<void(platform::StartParameters&)>;
  /// Sends a command to the running tunnel. If it is accepted, the saved profile is amended likewise.
  QCoro::Task<CommandReply> changeLive(std::string message, Amendment amend);
  QCoro::Task<> changeLiveOrRestart(std::string message, Amendment amend);
  QCoro::Task<> saveAmended(platform::Profile profile);

  // tunnel_controller_status.cpp
  void applyState();
  void announce(TunnelStatus old, const platform::TunnelState& state);
  void showDisconnectError(const platform::TunnelState& state);

  // tunnel_controller_extension.cpp
  QCoro::Task<> checkExtension();
  QCoro::Task<> runActivation();
  void maybeUpdateExtension();

  // tunnel_controller_live.cpp
  void startPolling();
  void stopPolling();
  QCoro::Task<> fetchStats();
  void update(const StatsReply& reply);
  /// Probes the node of `summary` while connected, and nothing otherwise.
  void updateProbe();
  QCoro::Task<> probeNode();
  void recordProbe(std::optional<double> rtt);
  void setNodeSilent(bool silent);

  // tunnel_controller_bypass.cpp
  void bypassChanged();
  void setDirectApps(std::vector<DirectApp> apps);
  void learned(const QString& app, const QStringList& addresses);
  QStringList withoutDnsServers(QStringList addresses) const;
  void sendBypass();
  void updateRouter();

  // tunnel_controller_location.cpp
  QCoro::Task<> setTimeZone(QString zone);

  const platform::Desktop& desktop_;
  Clock& clock_;
  const bool isPreview_;
  StoredConfig config_;
  StoredSettings settings_;

  /// As the system has it.
  QProperty<std::optional<platform::Profile>> profile_;
  bool profileLoaded_ = false;
  /// Connect again once the tunnel is down.
  bool restartForPending_ = false;
  bool stoppedByUser_ = false;
  /// The system's reason for the last unasked end of the tunnel.
  std::optional<QString> disconnectError_;

  bool activating_ = false;
  bool extensionOutdated_ = false;
  /// An update asks for the user's approval, so it is offered only once a run.
  bool updateOffered_ = false;
  bool reconnectAfterActivation_ = false;

  struct Polling {
    Timer timer;
    bool inFlight = false;
    /// When `stats` was taken.
    std::optional<Instant> lastSample;
    Lifetime lifetime;
  };
  std::unique_ptr<Polling> polling_;

  struct Probing {
    QString address;
    Instant lastReply;
    Timer timer;
    bool inFlight = false;
    Lifetime lifetime;
  };
  std::unique_ptr<Probing> probing_;

  std::unique_ptr<AppRouter> router_;
  std::vector<QPropertyNotifier> observers_;
  Lifetime lifetime_;
};

}  // namespace klv::app
