#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/base/result.h"

// Texts of "key = value" lines, in which "#" begins a comment. The views point into the text.

namespace klv {

struct KeyValue {
  std::string_view key;
  std::string_view value;

  /// Splits at the first "=", and trims both sides.
  static std::optional<KeyValue> parse(std::string_view line);

  bool operator==(const KeyValue&) const = default;
};

/// The lines that say something, trimmed and without their comments.
std::vector<std::string_view> content_lines(std::string_view text);

/// For texts that may hold nothing else: a line without "=" is a failure.
Result<std::vector<KeyValue>> parse_key_values(std::string_view text);

}  // namespace klv
