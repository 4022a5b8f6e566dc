#pragma once

#include "node/agent/shared.h"
#include "node/common/tcp_stream.h"

namespace klv::agent {

/// Answers one request on each connection.
class Server {
 public:
  explicit Server(Shared& shared) : shared_(shared) {}

  node::Task<> serve(node::TcpStream connection);

 private:
  node::Task<Response> respond(node::TcpStream& connection, Gauge::Claim& in_flight);

  Shared& shared_;
  Gauge body_bytes_;
};

}  // namespace klv::agent
