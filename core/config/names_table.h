#pragma once

#include <map>
#include <string>

#include "core/base/ip.h"

namespace klv::config {

/// The domain under which a network's names live.
inline constexpr std::string_view private_domain = "internal";

/// A network's names as the tunnel answers them. Its text is "name=address" entries joined by ";".
struct NamesTable {
  /// Names are in lower case, without ".internal", and hold neither "=" nor ";".
  std::map<std::string, Ipv4, std::less<>> addresses;

  /// An entry that cannot be read is left out, and does not cost the others their answers.
  static NamesTable parse(std::string_view text);
  std::string to_text() const;

  bool operator==(const NamesTable&) const = default;
};

}  // namespace klv::config
