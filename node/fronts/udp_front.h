#pragma once

#include "core/obfs/codec.h"
#include "core/transport/udp_socket.h"
#include "node/common/runtime.h"
#include "node/fronts/limits.h"

namespace klv::udp_front {

struct Config {
  transport::SocketAddress upstream;
  /// At least one.
  std::vector<obfs::Codec> codecs;
  node::Limits limits;
};

/// Relays between disguised clients on `socket` and WireGuard, and says nothing to anyone else. It ends only
/// when the socket fails.
node::Task<Result<>> run(node::Runtime& runtime, transport::UdpSocket socket, Config config);

}  // namespace klv::udp_front
