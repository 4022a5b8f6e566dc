#pragma once

#include "core/base/ip.h"
#include "core/base/result.h"
#include "core/base/unique_fd.h"

namespace klv::platform {

/// Sockets that an ordinary user may not make. Each is bound to the running tunnel's address and device, so
/// it goes deaf when the tunnel is made anew. Any thread may ask; a call blocks briefly.
class TunnelSockets {
 public:
  virtual ~TunnelSockets() = default;

  /// Sends ICMP messages to `peer` and receives its echo replies, which may come with their IP header.
  virtual Result<UniqueFd> openEcho(Ipv4 peer) = 0;

  /// A listening TCP socket, also on a port below 1024.
  virtual Result<UniqueFd> listen(uint16_t port) = 0;
};

}  // namespace klv::platform
