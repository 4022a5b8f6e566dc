#pragma once

#include "node/agent/shared.h"
#include "node/common/tcp_stream.h"

namespace klv::agent {

/// Answers one request on each connection.
class Server {
 public:
  /// What any connection may buffer: enough for a head, a join or an ordinary sync.
  static constexpr size_t free_buffer = 32 << 10;
  /// What all connections together may buffer beyond that.
  static constexpr size_t shared_buffer = 64 << 20;

  explicit Server(Shared& shared) : shared_(shared) {}

  node::Task<> serve(node::TcpStream connection);

 private:
  node::Task<Response> respond(node::TcpStream& connection, Gauge::Claim& in_flight);
  node::Task<Result<Request>> read_request(node::TcpStream& connection, Gauge::Claim& buffered);

  Shared& shared_;
  Gauge buffered_;
};

}  // namespace klv::agent
