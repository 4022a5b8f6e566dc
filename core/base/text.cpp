#include "core/base/text.h"

#include <algorithm>
#include <cstdint>

namespace klv {
namespace {

constexpr std::string_view white_space = " \t\n\v\f\r";

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

/// Takes one character off the front. Where there is none, it takes the longest start of one, at least a
/// byte.
std::optional<char32_t> take_character(std::string_view& text) {
  const auto lead = static_cast<uint8_t>(text.front());
  text.remove_prefix(1);
  if (lead < 0x80) return lead;
  if (lead < 0xc2 || lead > 0xf4) return std::nullopt;

  const int following = lead < 0xe0 ? 1 : lead < 0xf0 ? 2 : 3;
  // The second byte's range rules out overlong forms, surrogates and what lies beyond U+10FFFF.
  uint8_t low = lead == 0xe0 ? 0xa0 : lead == 0xf0 ? 0x90 : 0x80;
  uint8_t high = lead == 0xed ? 0x9f : lead == 0xf4 ? 0x8f : 0xbf;
  char32_t character = lead & (0x3f >> following);
  for (int i = 0; i < following; ++i, low = 0x80, high = 0xbf) {
    const uint8_t byte = text.empty() ? 0 : text.front();
    if (byte < low || byte > high) return std::nullopt;
    character = character << 6 | (byte & 0x3f);
    text.remove_prefix(1);
  }
  return character;
}

bool all_characters(std::string_view text, bool (*accept)(char32_t)) {
  while (!text.empty()) {
    const auto character = take_character(text);
    if (!character || !accept(*character)) return false;
  }
  return true;
}

}  // namespace

std::string_view trim(std::string_view text) {
  const size_t first = text.find_first_not_of(white_space);
  if (first == text.npos) return {};
  return text.substr(first, text.find_last_not_of(white_space) - first + 1);
}

std::optional<std::pair<std::string_view, std::string_view>> split_once(std::string_view text,
                                                                        char separator) {
  const size_t at = text.find(separator);
  if (at == text.npos) return std::nullopt;
  return std::pair(text.substr(0, at), text.substr(at + 1));
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  while (const auto halves = split_once(text, separator)) {
    pieces.push_back(halves->first);
    text = halves->second;
  }
  pieces.push_back(text);
  return pieces;
}

std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> pieces;
  while (!(text = trim(text)).empty()) {
    pieces.push_back(text.substr(0, text.find_first_of(white_space)));
    text.remove_prefix(pieces.back().size());
  }
  return pieces;
}

std::vector<std::string_view> lines(std::string_view text) {
  auto pieces = split(text, '\n');
  if (pieces.back().empty()) pieces.pop_back();
  for (std::string_view& line : pieces) {
    if (line.ends_with('\r')) line.remove_suffix(1);
  }
  return pieces;
}

std::string to_lower(std::string_view text) {
  std::string lowered(text);
  std::ranges::transform(lowered, lowered.begin(), lower);
  return lowered;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, {}, lower, lower);
}

bool is_utf8(std::string_view text) {
  return all_characters(text, [](char32_t) { return true; });
}

std::string lossy_utf8(std::string_view text) {
  std::string mended;
  while (!text.empty()) {
    const char* start = text.data();
    const bool valid = take_character(text).has_value();
    mended += valid ? std::string_view(start, text.data()) : "\uFFFD";
  }
  return mended;
}

bool is_single_line(std::string_view text) {
  return all_characters(
      text, [](char32_t c) { return c >= 0x20 && (c < 0x7f || c > 0x9f) && c != 0x2028 && c != 0x2029; });
}

}  // namespace klv
