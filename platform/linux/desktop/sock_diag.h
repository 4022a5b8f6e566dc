#pragma once

#include "platform/desktop/socket_table.h"
#include "platform/host/udp_flow.h"

namespace klv::platform {

struct ByteCounts {
  uint64_t in = 0;
  uint64_t out = 0;

  bool operator==(const ByteCounts&) const = default;
};

struct KernelSocket {
  /// Unique until the machine restarts.
  uint64_t cookie = 0;
  uint32_t inode = 0;
  uint32_t uid = 0;
  bool isUdp = false;
  /// An IPv6 socket that takes no IPv4.
  bool ipv6Only = false;
  bool isIpv6 = false;
  SocketEnd local;
  SocketEnd remote;
  /// The index of the interface that it is bound to, or 0.
  uint32_t boundInterface = 0;
  /// Of payload, and for TCP only.
  ByteCounts bytes;
  /// Where its packets go: `remote`, or for an unconnected UDP socket the peer of one of its flows.
  SocketEnd destination = remote;
};

/// The sockets that some process holds: for `peers` only the connected ones, and without their counts.
Result<std::vector<KernelSocket>> listSockets(SocketTable::Detail detail);

/// The sockets that some process holds and that may send, unconnected UDP sockets among them. No TCP
/// listeners, and no counts.
Result<std::vector<KernelSocket>> listSenders();

}  // namespace klv::platform
