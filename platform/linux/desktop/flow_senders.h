#pragma once

#include <span>

#include "platform/host/new_flow.h"
#include "platform/linux/desktop/sock_diag.h"

namespace klv::platform {

struct FlowSender {
  const KernelSocket* socket = nullptr;
  /// Where the flow's first packet went, which an unconnected socket does not tell.
  SocketEnd peer;

  bool operator==(const FlowSender&) const = default;
};

/// Which of `sockets` sent the first packets of `flows`, as the kernel would have chosen among them. A flow
/// that no socket sent, such as one from another machine or one that came in, has none. `ownAddresses` are
/// this machine's, for the sockets that are bound to every address.
std::vector<FlowSender> sendersOf(std::span<const NewFlow> flows, std::span<const KernelSocket> sockets,
                                  std::span<const Ipv6> ownAddresses);

}  // namespace klv::platform
