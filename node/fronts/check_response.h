#pragma once

#include <string>

#include "core/base/files.h"

namespace klv::check {

/// Where sites see this node's traffic come from.
struct Exit {
  std::string ip;
  /// In upper case.
  std::string country;
  std::string timezone;
};

/// The leak-check page's whole answer to a request's head. The page's script does the comparing.
std::string respond(std::string_view head, const Exit& exit,
                    const fs::path& zone_table = "/usr/share/zoneinfo/zone.tab");

}  // namespace klv::check
