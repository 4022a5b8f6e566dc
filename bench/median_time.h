#pragma once

#include <algorithm>
#include <array>
#include <chrono>

namespace klv::bench {

/// In milliseconds.
double median_time(auto work) {
  std::array<double, 7> times;
  for (double& time : times) {
    const auto start = std::chrono::steady_clock::now();
    work();
    time = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  std::ranges::sort(times);
  return times[times.size() / 2];
}

}  // namespace klv::bench
