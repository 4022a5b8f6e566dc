#pragma once

#include "core/transport/udp_socket.h"
#include "node/fronts/limits.h"
#include "node/fronts/tls_stream.h"

namespace klv::tls_front {

/// Relays between a client's frames and WireGuard until either direction ends. `after_token` is what has been
/// read of the frames already. Only a close notification between two frames is a success.
node::Task<Result<>> run_tunnel(TlsStream& client, Bytes after_token, transport::UdpSocket upstream,
                                const node::Limits& limits);

}  // namespace klv::tls_front
