#include "platform/linux/desktop/flow_senders.h"

#include <algorithm>
#include <unordered_map>

namespace klv::platform {

std::vector<FlowSender> sendersOf(std::span<const NewFlow> flows, std::span<const KernelSocket> sockets,
                                  std::span<const Ipv6> ownAddresses) {
  std::unordered_multimap<uint16_t, const KernelSocket*> byPort;
  for (const KernelSocket& socket : sockets) byPort.emplace(socket.local.port, &socket);

  std::vector<FlowSender> senders;
  for (const NewFlow& flow : flows) {
    const KernelSocket* bound = nullptr;
    const KernelSocket* connected = nullptr;
    for (auto [it, end] = byPort.equal_range(flow.from.port); it != end && !connected; ++it) {
      const KernelSocket& socket = *it->second;
      if (socket.isUdp != flow.isUdp) continue;
      if (socket.local.hasAddress() ? socket.local != flow.from
                                    : std::ranges::count(ownAddresses, flow.from.address) == 0) {
        continue;
      }
      if (socket.remote == flow.to) connected = &socket;
      if (!socket.remote.hasAddress()) bound = &socket;
    }
    if (const KernelSocket* sender = connected ? connected : bound) senders.push_back({sender, flow.to});
  }
  return senders;
}

}  // namespace klv::platform
