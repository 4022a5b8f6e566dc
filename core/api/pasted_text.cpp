#include "core/api/pasted_text.h"

#include "core/base/text.h"

namespace klv::api {
namespace {

constexpr std::string_view unicode_spaces[] = {"\u0085", "\u00a0", "\u1680", "\u2000", "\u2001", "\u2002",
                                               "\u2003", "\u2004", "\u2005", "\u2006", "\u2007", "\u2008",
                                               "\u2009", "\u200a", "\u200b", "\u2028", "\u2029", "\u202f",
                                               "\u205f", "\u3000", "\ufeff"};

}  // namespace

std::vector<std::string> pasted_words(std::string_view text) {
  std::string plain(text);
  for (const std::string_view space : unicode_spaces) {
    for (size_t at = 0; (at = plain.find(space, at)) != plain.npos;)
      plain.replace(at, space.size(), space.size(), ' ');
  }
  const auto pieces = words(plain);
  return {pieces.begin(), pieces.end()};
}

std::optional<std::string> pasted_after(std::string_view prefix, std::string_view text) {
  std::string joined;
  for (const std::string& word : pasted_words(text)) joined += word;
  if (!joined.starts_with(prefix)) return std::nullopt;
  return joined.substr(prefix.size());
}

}  // namespace klv::api
