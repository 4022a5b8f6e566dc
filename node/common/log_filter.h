#pragma once

#include <map>
#include <optional>
#include <string>

namespace klv::node {

enum class LogLevel { trace, debug, info, warn, error, off };

/// Which events are written. Unless told otherwise, those from level info up.
class LogFilter {
 public:
  /// A level for everything and levels for modules, with commas between: "warn,klv_node::agent=debug".
  static std::optional<LogFilter> parse(std::string_view text);

  /// The most specific module that `target` is, or lies in, decides.
  bool admits(std::string_view target, LogLevel level) const;

 private:
  LogLevel default_ = LogLevel::info;
  std::map<std::string, LogLevel, std::less<>> modules_;
};

}  // namespace klv::node
