#pragma once

#include <optional>
#include <string>
#include <tuple>

#include "core/base/unix_time.h"

namespace klv::platform {

/// `invalid` means that there is no profile. Only a requested stop passes through `disconnecting`.
enum class TunnelStatus : uint8_t {
  invalid,
  disconnected,
  connecting,
  connected,
  reasserting,
  disconnecting
};

constexpr TunnelStatus last_value(TunnelStatus) { return TunnelStatus::disconnecting; }

struct TunnelState {
  TunnelStatus status = TunnelStatus::invalid;
  /// When the running provider first connected.
  std::optional<UnixTime> connectedDate;
  /// Why the tunnel failed to start or ended unasked. The next start or stop clears it.
  std::optional<std::string> disconnectError;
  /// Whether the lock is in force now, whatever the saved profile says.
  bool locked = false;

  bool operator==(const TunnelState&) const = default;
  static auto fields(auto& self) {
    return std::tie(self.status, self.connectedDate, self.disconnectError, self.locked);
  }
};

}  // namespace klv::platform
