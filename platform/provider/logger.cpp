#include "platform/provider/logger.h"

#include <cstdlib>

#include "core/base/files.h"

namespace klv::platform {

void Logger::write(Level level, std::string_view line) const {
  // The journal takes a line's priority from such a prefix.
  static const bool toJournal = std::getenv("JOURNAL_STREAM") != nullptr;
  const bool isError = level == Level::error;
  const std::string_view prefix = toJournal ? (isError ? "<3>" : "<6>") : (isError ? "error " : "info ");
  std::ignore = write_all(STDERR_FILENO, bytes_of(fmt::format("{}[{}] {}\n", prefix, category, line)));
}

}  // namespace klv::platform
