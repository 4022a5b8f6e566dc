#pragma once

#include <string>
#include <vector>

namespace klv::tunnel {

struct ConfigLine {
  /// In lower case.
  std::string key;
  std::string value;
};

/// The assignments of a tunnel configuration text in order, whatever their section. Unicode's line breaks and
/// spaces count as such. Anything else is skipped: judging the text is the engine's business.
std::vector<ConfigLine> configLines(std::string_view text);

}  // namespace klv::tunnel
