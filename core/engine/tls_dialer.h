#pragma once

#include <stop_token>

#include "core/engine/stream_carrier.h"
#include "core/engine/stream_outbox.h"
#include "core/engine/tls_connection.h"

namespace klv::engine {

/// Supplies a `StreamCarrier` with TLS connections to the node, for a host that brings none of its own.
class TlsDialer {
 public:
  TlsDialer(config::TlsFront front, Log log, Waker waker)
      : front_(std::move(front)), log_(std::move(log)), waker_(std::move(waker)) {}

  /// The carrier's sink.
  void write(StreamId stream, std::optional<ByteView> bytes);

  /// Connects, and after each failure connects again, until it is told to stop.
  void run(StreamCarrier& carrier, std::stop_token stop);

 private:
  Result<> connect_and_carry(StreamCarrier& carrier);
  Result<transport::SocketAddress> next_address(Uptime deadline);
  Result<TlsConnection> connect();
  Result<> carry(TlsConnection& connection, StreamCarrier& carrier, StreamId stream);
  /// Fails when the time is up, or the dialer is to stop.
  Result<Uptime> time_left(Uptime deadline) const;

  const config::TlsFront front_;
  const Log log_;
  const Waker waker_;
  StreamOutbox outbox_;

  std::stop_token stop_;
  /// Since the last connection that became ready.
  unsigned failures_ = 0;
  std::vector<transport::SocketAddress> addresses_;
};

}  // namespace klv::engine
