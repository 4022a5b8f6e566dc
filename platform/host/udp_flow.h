#pragma once

#include "core/base/ip.h"

namespace klv::platform {

/// One end of a connection. An IPv4 address is held as ::ffff:a.b.c.d, the way a dual-stack socket has it.
struct SocketEnd {
  Ipv6 address;
  uint16_t port = 0;

  /// From the 4 or 16 bytes of an address in network order.
  static SocketEnd of(ByteView address, uint16_t port);

  bool isIpv4() const;
  /// In network order: 4 bytes for IPv4, else 16.
  ByteView addressBytes() const { return ByteView(address).subspan(isIpv4() ? 12 : 0); }
  /// False for 0.0.0.0 and ::.
  bool hasAddress() const;
  /// Empty when it has none.
  std::string addressText() const;

  bool operator==(const SocketEnd&) const = default;
  static auto fields(auto& self) { return std::tie(self.address, self.port); }
};

/// The datagrams between two ends, until they have been idle for a while.
struct UdpFlow {
  uint32_t id = 0;
  /// The end that sent first.
  SocketEnd first;
  SocketEnd second;
  /// Of payload.
  uint64_t bytesFromFirst = 0;
  uint64_t bytesFromSecond = 0;

  static auto fields(auto& self) {
    return std::tie(self.id, self.first, self.second, self.bytesFromFirst, self.bytesFromSecond);
  }
};

}  // namespace klv::platform
