#pragma once

#include "core/transport/token.h"
#include "node/common/runtime.h"
#include "node/common/tcp_listener.h"
#include "node/fronts/limits.h"
#include "node/fronts/tls_config.h"

namespace klv::tls_front {

struct Config {
  ServerConfig tls;
  std::vector<transport::Token> tokens;
  transport::SocketAddress upstream;
  transport::SocketAddress agent;
  node::Limits limits;
};

/// Serves a connection that begins with a token as a tunnel, and any other as a web server would. It ends
/// only when the listener fails.
node::Task<Result<>> run(node::Runtime& runtime, node::TcpListener listener, Config config);

}  // namespace klv::tls_front
