#pragma once

#include <functional>
#include <map>
#include <mutex>

#include "core/engine/dns_stream.h"
#include "core/engine/ip_packet.h"

namespace klv::engine {

/// Follows the connections that this machine opens to DNS servers over TCP, so that every query on them is
/// seen, however the sender cuts or joins them. A segment is held back until the messages that it ends are
/// whole, so that a query that must not leave is refused before any of it has. For any thread.
class TcpQueries {
 public:
  /// Whether a query must stay on this machine.
  using Refuses = std::function<bool(ByteView query)>;

  /// Connections beyond this are forgotten, the least recently used first. A retransmission of what one held
  /// starts again where the messages do.
  static constexpr size_t max_connections = 256;

  struct Step {
    /// The segment may go on now, after `released`.
    bool passes = true;
    /// Segments that were held, in the order in which they came.
    std::vector<Bytes> released;
    /// The whole queries that leave with them.
    std::vector<Bytes> queries;
    /// The connection is refused, with this reset for the sender.
    std::optional<Bytes> reset;
  };

  explicit TcpQueries(Refuses refuses) : refuses_(std::move(refuses)) {}

  /// `segment` is one of `packet`, a TCP segment to the DNS port.
  Step take(const Segment& segment, ByteView packet);

 private:
  struct Connection {
    explicit Connection(uint32_t next) : stream(next), released_to(next) {}

    DnsStream stream;
    /// The bytes before this have gone on.
    uint32_t released_to;
    std::vector<Bytes> held;
    /// Those that the held segments complete.
    std::vector<Bytes> queries;
    uint64_t used = 0;
  };

  Connection& connection_of(const Bytes& key, uint32_t next);

  const Refuses refuses_;
  std::mutex mutex_;
  std::map<Bytes, Connection> connections_;
  uint64_t uses_ = 0;
};

}  // namespace klv::engine
