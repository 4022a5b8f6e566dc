#pragma once

#include <string_view>

#include <fmt/format.h>

namespace klv::platform {

/// Writes lines of one category to the system's log, from any thread.
struct Logger {
  enum class Level { info, error };

  std::string_view category;

  template <class... Args>
  void info(fmt::format_string<Args...> line, Args&&... args) const {
    write(Level::info, fmt::format(line, std::forward<Args>(args)...));
  }
  template <class... Args>
  void error(fmt::format_string<Args...> line, Args&&... args) const {
    write(Level::error, fmt::format(line, std::forward<Args>(args)...));
  }

  void write(Level level, std::string_view line) const;
};

}  // namespace klv::platform
