#include "node/common/log_filter.h"

#include <array>

#include "core/base/key_value.h"
#include "core/base/text.h"

namespace klv::node {
namespace {

std::optional<LogLevel> parse_level(std::string_view text) {
  constexpr std::array names = {"trace", "debug", "info", "warn", "error", "off"};
  for (size_t i = 0; i < names.size(); ++i) {
    if (equals_ignoring_case(text, names[i])) return static_cast<LogLevel>(i);
  }
  return std::nullopt;
}

}  // namespace

std::optional<LogFilter> LogFilter::parse(std::string_view text) {
  LogFilter filter;
  for (const std::string_view rule : split(text, ',')) {
    const auto for_module = KeyValue::parse(rule);
    const auto level = parse_level(for_module ? for_module->value : trim(rule));
    if (!level) return std::nullopt;
    (for_module ? filter.modules_[std::string(for_module->key)] : filter.default_) = *level;
  }
  return filter;
}

bool LogFilter::admits(std::string_view target, LogLevel level) const {
  for (size_t end = target.size(); end != target.npos; end = target.rfind("::")) {
    target = target.substr(0, end);
    if (const auto found = modules_.find(target); found != modules_.end()) return level >= found->second;
  }
  return level >= default_;
}

}  // namespace klv::node
