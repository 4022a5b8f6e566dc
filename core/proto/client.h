#pragma once

#include <chrono>
#include <stop_token>

#include "core/crypto/hash.h"
#include "core/proto/http.h"
#include "core/transport/host_port.h"

namespace klv::proto {

/// A node's TLS front. It is trusted through its pin alone.
struct Server {
  transport::HostPort endpoint;
  Hash pin;
};

/// Both count from the start of the call.
struct TimeLimits {
  /// For the name lookup, the connection and the TLS handshake: what a dead server costs.
  std::chrono::milliseconds connect = std::chrono::seconds(20);
  std::chrono::milliseconds total = std::chrono::seconds(20);
};

/// Posts `body` over a connection of its own and returns the answer, whatever its status. It blocks the
/// calling thread until the answer has come, a limit has passed ("timeout") or `stop` is requested.
///
/// A server that closes before the end of its answer's head gives a failure that is `std::errc::no_message`.
Result<http::Response> post(const Server& server, std::string_view path, ByteView body,
                            const TimeLimits& limits = {}, std::stop_token stop = {});

}  // namespace klv::proto
