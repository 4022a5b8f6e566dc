#pragma once

#include <optional>
#include <string>

#include "core/base/files.h"
#include "core/transport/socket_address.h"

namespace klv::agent {

/// The daemon's settings, from the options of the same names.
struct Config {
  fs::path state;
  fs::path etc;
  std::string wg_interface;
  uint16_t wg_port = 0;
  /// The uplink. Without one, no network leaves to the internet through this node.
  std::optional<std::string> exit_out_if;
  transport::SocketAddress listen;
};

}  // namespace klv::agent
