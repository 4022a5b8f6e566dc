#pragma once

#include <span>

#include "platform/host/new_flow.h"
#include "platform/linux/desktop/sock_diag.h"

namespace klv::platform {

struct FlowSender {
  /// The one that the kernel would have chosen.
  const KernelSocket* socket = nullptr;
  /// Where the flow's first packet went, which an unconnected socket does not tell.
  SocketEnd peer;
  /// Every socket that could have sent it, `socket` among them: more than one where a port is shared.
  std::vector<const KernelSocket*> couldHave;

  bool operator==(const FlowSender&) const = default;
};

/// Which of `sockets` sent the first packets of `flows`, as the kernel would have chosen among them. A flow
/// that no socket sent, such as one from another machine or one that came in, has none. `ownAddresses` are
/// this machine's, for the sockets that are bound to every address. A TCP connection has only ever one
/// sender; a datagram may come from any socket on its port that could send to its peer.
std::vector<FlowSender> sendersOf(std::span<const NewFlow> flows, std::span<const KernelSocket> sockets,
                                  std::span<const Ipv6> ownAddresses);

/// Whether another socket could still share the port of `socket`, which is bound to every address: it asks
/// the kernel to bind one beside it, to an address that nothing is ever sent to.
bool portCanBeShared(const KernelSocket& socket);

}  // namespace klv::platform
