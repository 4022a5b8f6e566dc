#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QCoro/Task>

#include "core/base/result.h"
#include "platform/host/profile.h"
#include "platform/host/tunnel_state.h"

namespace klv::platform {

/// The app's end of the system that runs the tunnel. Main thread only. Requests are carried out in the order
/// in which they were made.
class VpnManager {
 public:
  virtual ~VpnManager() = default;

  /// Also brings `state` up to date.
  virtual QCoro::Task<Result<std::optional<Profile>>> load() = 0;
  /// A running tunnel is left as it is.
  virtual QCoro::Task<Result<>> save(Profile profile) = 0;

  virtual QCoro::Task<Result<>> start() = 0;
  /// Also lifts the lock.
  virtual QCoro::Task<Result<>> stop() = 0;
  /// Stops, but leaves the lock in force for the start that is to follow.
  virtual QCoro::Task<Result<>> suspend() = 0;

  /// The running provider's reply. With `patience`, a failure once that has passed without one: a provider
  /// that lives but has stopped answering would hold the caller for ever.
  virtual QCoro::Task<Result<std::string>> sendProviderMessage(
      std::string message, std::optional<std::chrono::milliseconds> patience) = 0;

  virtual TunnelState state() const = 0;

  /// Called for every change of `state`.
  std::function<void()> onStateChange;
  /// Called when the extension's host has gone or come back, which makes all that was loaded from it stale.
  std::function<void()> onHostChange;
};

}  // namespace klv::platform
