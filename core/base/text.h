#pragma once

#include <charconv>
#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Views that these functions return point into their argument. Case and white space are ASCII's.

namespace klv {

std::string_view trim(std::string_view text);

/// Empty pieces are kept, so the result is never empty.
std::vector<std::string_view> split(std::string_view text, char separator);

/// What stands before and after the first `separator`.
std::optional<std::pair<std::string_view, std::string_view>> split_once(std::string_view text,
                                                                        char separator);

/// The pieces between runs of white space.
std::vector<std::string_view> words(std::string_view text);

/// Lines end in "\n" or "\r\n"; the last one need not end.
std::vector<std::string_view> lines(std::string_view text);

std::string to_lower(std::string_view text);
bool equals_ignoring_case(std::string_view a, std::string_view b);

bool is_utf8(std::string_view text);

/// `text` with U+FFFD in place of whatever is not UTF-8.
std::string lossy_utf8(std::string_view text);

/// Valid UTF-8 with no control character and no line or paragraph separator.
bool is_single_line(std::string_view text);

/// Decimal digits and nothing else, but for a "-" where `T` is signed.
template <std::integral T>
std::optional<T> parse_number(std::string_view text) {
  T value{};
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

/// Decimal digits, which may follow one "+".
template <std::unsigned_integral T>
std::optional<T> parse_unsigned(std::string_view text) {
  return parse_number<T>(text.substr(text.starts_with('+')));
}

}  // namespace klv
