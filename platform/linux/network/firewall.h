#pragma once

#include <string>
#include <vector>

#include "core/base/ip.h"
#include "core/base/result.h"

namespace klv::platform {

/// All that we put into nftables. It outlives the process.
struct Firewall {
  /// None while no tunnel is up.
  std::optional<std::string> tunnelInterface;
  /// Refuses whatever would leave beside the tunnel, but for the provider's own traffic and what keeps the
  /// link alive.
  bool locked = false;
  /// Where the lock lets all but DNS pass, along with the link-scoped ranges.
  std::optional<std::vector<Subnet4>> localNetworks;

  /// Replaces the table in one step, or removes it when it has nothing to do.
  Result<> apply() const;

  /// Whether what was applied is still there.
  bool stands() const;
  /// Whether a lock stands, perhaps from an earlier run.
  static bool isLockInForce();

  bool operator==(const Firewall&) const = default;
};

}  // namespace klv::platform
