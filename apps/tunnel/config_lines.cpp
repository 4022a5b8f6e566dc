/*
 * Reads a configuration text into key and value pairs. The Unicode breaks and spaces are first
 * turned into plain ones, so that splitting and trimming need to know only those.
 */
#include "apps/tunnel/config_lines.h"

#include "core/base/text.h"

namespace klv::tunnel {
namespace {

constexpr std::string_view lineBreaks[]{"\r", "\v", "\f", "\u0085", "\u2028", "\u2029"};
constexpr std::string_view spaces[]{"\u00a0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003",
                                    "\u2004", "\u2005", "\u2006", "\u2007", "\u2008", "\u2009",
                                    "\u200a", "\u202f", "\u205f", "\u3000"};

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  // The search resumes at the replacement itself, which ends only because no replacement contains
  // what is searched for.
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos;) text.replace(at, from.size(), to);
}

}  // namespace

std::vector<ConfigLine> configLines(std::string_view text) {
  std::string plain(text);
  // A "\r\n" becomes two breaks; the empty line between them has no "=" and is skipped.
  for (const std::string_view lineBreak : lineBreaks) replaceAll(plain, lineBreak, "\n");
  for (const std::string_view space : spaces) replaceAll(plain, space, " ");

  std::vector<ConfigLine> assignments;
  for (const std::string_view line : split(plain, '\n')) {
    // The comment is cut off first, so an "=" after a "#" makes no assignment.
    const auto sides = split_once(line.substr(0, line.find('#')), '=');
    if (!sides || sides->first.empty() || sides->second.empty()) continue;
    assignments.emplace_back(to_lower(trim(sides->first)), std::string(trim(sides->second)));
  }
  return assignments;
}

}  // namespace klv::tunnel
