#pragma once

#include <cstdint>
#include <optional>

namespace klv::app {

/// The running tunnel's counters. Rates are bytes a second.
struct LiveStats {
  /// Seconds since the last handshake, if there has been one.
  std::optional<double> handshakeAge;
  uint64_t rxBytes = 0;
  uint64_t txBytes = 0;
  double rxRate = 0;
  double txRate = 0;

  bool operator==(const LiveStats&) const = default;
};

struct ThroughputSample {
  double rx = 0;
  double tx = 0;

  bool operator==(const ThroughputSample&) const = default;
};

}  // namespace klv::app
