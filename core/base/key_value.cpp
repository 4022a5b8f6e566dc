#include "core/base/key_value.h"

#include "core/base/text.h"

namespace klv {

std::optional<KeyValue> KeyValue::parse(std::string_view line) {
  const auto sides = split_once(line, '=');
  if (!sides) return std::nullopt;
  return KeyValue{trim(sides->first), trim(sides->second)};
}

std::vector<std::string_view> content_lines(std::string_view text) {
  std::vector<std::string_view> found;
  for (const std::string_view line : lines(text)) {
    const std::string_view content = trim(line.substr(0, line.find('#')));
    if (!content.empty()) found.push_back(content);
  }
  return found;
}

Result<std::vector<KeyValue>> parse_key_values(std::string_view text) {
  std::vector<KeyValue> pairs;
  for (const std::string_view line : content_lines(text)) {
    const auto pair = KeyValue::parse(line);
    if (!pair) return fail("expected `Key = value`");
    pairs.push_back(*pair);
  }
  return pairs;
}

}  // namespace klv
