#pragma once

#include "platform/linux/host/profile_store.h"
#include "platform/linux/host/provider_process.h"
#include "platform/linux/network/system_network.h"
#include "platform/linux/tun/tun_device.h"

namespace klv::platform {

/// The life of the tunnel: it runs and watches the provider, holds the lock and connects on demand.
class Supervisor {
 public:
  /// `onChange` runs after each change of the state, but never from here.
  Supervisor(EventLoop& loop, SystemNetwork network, const fs::path& stateFolder,
             std::function<void()> onChange);

  /// Cleans up after a run that crashed, and connects if the profile says so.
  void resume();

  const TunnelState& state() const { return state_; }
  const std::optional<Profile>& profile() const { return store_.profile(); }
  /// While a provider runs.
  const std::optional<TunDevice>& device() const { return device_; }

  Result<> save(const Profile& profile);
  Result<> start();
  void stop(StopReason reason, bool keepLock = false);
  void send(const SendProviderMessage& message, ProviderProcess::AnswerHandler onAnswer);
  void pathChanged();

 private:
  void connect();
  Result<> launch(const Profile& profile);
  void ended(const Error& reason);
  void connectOnDemandLater();
  bool connectsOnDemand() const { return wanted_ && profile() && profile()->isOnDemandEnabled; }
  TunnelStatus status() const;
  void publish();

  EventLoop& loop_;
  SystemNetwork network_;
  ProfileStore store_;
  std::function<void()> onChange_;
  TunnelState state_;

  std::optional<TunDevice> device_;
  std::unique_ptr<ProviderProcess> provider_;
  /// What the provider was started from.
  Profile launched_;
  /// From a start to a requested stop, whatever becomes of the provider.
  bool wanted_ = false;
  bool stopping_ = false;
  /// Whether the lock has guarded a tunnel yet. One that has not is no reason to keep the machine offline.
  bool lockIsOwed_ = false;
  std::optional<UnixTime> connectedDate_;
  std::optional<std::string> disconnectError_;

  EventLoop::Timer retry_;
  std::chrono::milliseconds retryDelay_{};
};

}  // namespace klv::platform
