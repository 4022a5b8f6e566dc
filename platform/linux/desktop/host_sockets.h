#pragma once

#include "platform/desktop/tunnel_sockets.h"

namespace klv::platform {

/// Has the extension's host, which is root, make the sockets and pass them over.
class HostSockets : public TunnelSockets {
 public:
  Result<UniqueFd> openEcho(Ipv4 peer) override;
  Result<UniqueFd> listen(uint16_t port) override;
};

}  // namespace klv::platform
