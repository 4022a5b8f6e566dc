#pragma once

#include <chrono>
#include <optional>

#include "core/base/result.h"

namespace klv::acme {

/// The time that a Retry-After header names, as a number of seconds or as a date, counted from `now`.
std::optional<std::chrono::seconds> parse_retry_after(std::string_view value, std::time_t now);

/// When to ask about an order again. Times count from the start of the poll.
class PollSchedule {
 public:
  using Duration = std::chrono::milliseconds;

  struct Pause {
    Duration until;
    /// Whether to give up after it, rather than ask.
    bool times_out;
  };

  Pause next(Duration now, std::optional<Duration> retry_at);

 private:
  static constexpr Duration budget = std::chrono::seconds(120);

  Duration regular_{250};
};

}  // namespace klv::acme
