#pragma once

#include "platform/host/udp_flow.h"

namespace klv::platform {

/// The first packet of a TCP or UDP connection, as the machine's connection tracking saw it pass.
struct NewFlow {
  bool isUdp = false;
  /// The end that sent it.
  SocketEnd from;
  SocketEnd to;

  bool operator==(const NewFlow&) const = default;
  static auto fields(auto& self) { return std::tie(self.isUdp, self.from, self.to); }
};

}  // namespace klv::platform
