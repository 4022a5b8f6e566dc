#pragma once

#include <string>

#include "core/base/result.h"
#include "core/base/unique_fd.h"

namespace klv::platform {

/// A TUN interface with checksum and TCP offloads. It lasts until the last copy of its descriptor is closed.
struct TunDevice {
  /// Does not block.
  UniqueFd fd;
  std::string name;
  uint32_t index = 0;

  /// A "%d" in `name` becomes the first free number.
  static Result<TunDevice> create(std::string_view name);
};

}  // namespace klv::platform
