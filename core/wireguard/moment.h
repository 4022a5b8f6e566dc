#pragma once

#include <chrono>
#include <ctime>

namespace klv::wireguard {

/// Time since the machine started. It runs on during sleep, so that keys age there too.
using Uptime = std::chrono::nanoseconds;

/// What the protocol is told of the time; it reads no clock itself.
struct Moment {
  Uptime uptime{};
  /// Only for an initiation's timestamp, which has to grow from one run of the program to the next.
  std::chrono::system_clock::time_point wall;

  static Moment now() {
    timespec time{};
    clock_gettime(CLOCK_BOOTTIME, &time);
    return {std::chrono::seconds(time.tv_sec) + Uptime(time.tv_nsec), std::chrono::system_clock::now()};
  }
};

}  // namespace klv::wireguard
