#include "node/setup/acme/polling.h"

#include <algorithm>
#include <ctime>

#include "core/base/text.h"

namespace klv::acme {

std::optional<std::chrono::seconds> parse_retry_after(std::string_view value, std::time_t now) {
  if (const auto seconds = parse_number<uint32_t>(value)) return std::chrono::seconds(*seconds);
  std::tm date{};
  if (!::strptime(std::string(value).c_str(), "%a, %d %b %Y %H:%M:%S GMT", &date)) return std::nullopt;
  return std::chrono::seconds(std::clamp<std::time_t>(::timegm(&date) - now, 0, UINT32_MAX));
}

PollSchedule::Pause PollSchedule::next(Duration now, std::optional<Duration> retry_at) {
  if (retry_at > now) return *retry_at > budget ? Pause{now, true} : Pause{*retry_at, false};
  const Duration until = now + regular_;
  regular_ *= 2;
  return {until, until + regular_ > budget};
}

}  // namespace klv::acme
