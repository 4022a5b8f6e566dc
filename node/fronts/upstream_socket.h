#pragma once

#include "core/transport/udp_socket.h"

namespace klv::node {

/// One client's own socket toward WireGuard, which tells its peers' paths apart by their ports.
inline Result<transport::UdpSocket> upstream_socket(const transport::SocketAddress& upstream) {
  const auto loopback = transport::SocketAddress::of(upstream.family() == AF_INET ? "127.0.0.1" : "::1", 0);
  auto socket = KLV_TRY(transport::UdpSocket::bind(*loopback));
  KLV_TRY(socket.connect(upstream));
  return socket;
}

}  // namespace klv::node
