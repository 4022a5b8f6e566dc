#include "node/common/log.h"

#include <cstdlib>

#include <spdlog/logger.h>
#include <spdlog/sinks/stdout_sinks.h>

namespace klv::node {
namespace {

static_assert(static_cast<int>(LogLevel::error) == spdlog::level::err);

struct Log {
  Log() {
    if (const char* text = std::getenv("KLV_LOG")) filter = LogFilter::parse(text).value_or(LogFilter());
    output.set_pattern("%Y-%m-%dT%H:%M:%S.%fZ %7l %v", spdlog::pattern_time_type::utc);
    output.set_level(spdlog::level::trace);
  }

  LogFilter filter;
  spdlog::logger output{"", std::make_shared<spdlog::sinks::stdout_sink_mt>()};
};

/// Names and errors come from peers too, and must not be able to forge a line or steer a terminal.
std::string on_one_line(std::string_view text) {
  std::string line;
  for (const char c : text) {
    if (const uint8_t byte = c; byte < 0x20 || byte == 0x7f) {
      line += fmt::format("\\x{:02x}", byte);
    } else {
      line += c;
    }
  }
  return line;
}

}  // namespace

void Logger::write(LogLevel level, std::string_view message, Fields fields) const {
  static Log log;
  if (!log.filter.admits(target_, level)) return;
  std::string line = fmt::format("{}: {}", target_, message);
  for (const LogField& field : fields) line += fmt::format(" {}={}", field.name, field.value);
  log.output.log(static_cast<spdlog::level::level_enum>(level), spdlog::string_view_t(on_one_line(line)));
}

}  // namespace klv::node
