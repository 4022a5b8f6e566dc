#pragma once

#include <chrono>
#include <cstdint>

// The protocol's limits, under the names that the WireGuard paper gives them.

namespace klv::wireguard {

using namespace std::chrono_literals;

inline constexpr auto rekey_after_time = 120s;
inline constexpr auto reject_after_time = 180s;
inline constexpr auto rekey_attempt_time = 90s;
inline constexpr auto rekey_timeout = 5s;
inline constexpr auto rekey_timeout_jitter = 333ms;
inline constexpr auto keepalive_timeout = 10s;

inline constexpr auto cookie_secret_lifetime = 120s;
/// A little less, so that a cookie is still good when it arrives.
inline constexpr auto cookie_lifetime = cookie_secret_lifetime - 5s;

/// With more handshake messages than this in one second, their sender has to show a cookie.
inline constexpr unsigned handshakes_before_load = 20;
inline constexpr size_t max_held_packets = 128;

/// How many messages one key may seal.
struct MessageLimits {
  uint64_t rekey_after = uint64_t{1} << 60;
  uint64_t reject_after = UINT64_MAX - (1 << 13);
};

}  // namespace klv::wireguard
