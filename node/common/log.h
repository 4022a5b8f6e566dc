#pragma once

#include <initializer_list>
#include <string>

#include <fmt/format.h>

#include "node/common/log_filter.h"

namespace klv::node {

struct LogField {
  template <class T>
  LogField(std::string_view field_name, const T& field_value)
      : name(field_name), value(fmt::format("{}", field_value)) {}

  std::string_view name;
  std::string value;
};

/// One module's voice in the log, which is standard output. The variable KLV_LOG holds the `LogFilter`.
///
///   constexpr Logger logger("klv_node::udp_front");
///   logger.info("udp front up", {{"listen", listen}});
class Logger {
 public:
  using Fields = std::initializer_list<LogField>;

  constexpr explicit Logger(std::string_view target) : target_(target) {}

  void debug(std::string_view message, Fields fields = {}) const { write(LogLevel::debug, message, fields); }
  void info(std::string_view message, Fields fields = {}) const { write(LogLevel::info, message, fields); }
  void warn(std::string_view message, Fields fields = {}) const { write(LogLevel::warn, message, fields); }
  void error(std::string_view message, Fields fields = {}) const { write(LogLevel::error, message, fields); }

 private:
  void write(LogLevel level, std::string_view message, Fields fields) const;

  std::string_view target_;
};

}  // namespace klv::node
