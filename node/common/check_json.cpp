#include "node/common/check_json.h"

#include <fmt/format.h>

namespace klv::check {

std::string json(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (const uint8_t byte = c; byte < 0x20 || c == '<' || c == '>') {
      quoted += fmt::format("\\u{:04x}", byte);
    } else {
      if (c == '"' || c == '\\') quoted += '\\';
      quoted += c;
    }
  }
  return quoted + '"';
}

}  // namespace klv::check
