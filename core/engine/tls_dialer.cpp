#include "core/engine/tls_dialer.h"

#include "core/engine/lookup.h"

namespace klv::engine {
namespace {

using namespace std::chrono_literals;

constexpr auto connect_limit = 20s;

Uptime uptime() { return wireguard::Moment::now().uptime; }

/// 0.5 s, doubling up to 30 s.
Uptime pause_after(unsigned failures) { return std::min<Uptime>(500ms * (1 << std::min(failures, 6u)), 30s); }

/// Hands the carrier what has arrived, up to one buffer of it. True when there may be more.
Result<bool> read_some(TlsConnection& connection, MutableByteView buffer, StreamCarrier& carrier,
                       StreamId stream) {
  size_t filled = 0;
  Result<size_t> got = 0;
  while (filled < buffer.size() && (got = connection.read(buffer.subspan(filled))) && *got > 0)
    filled += *got;
  carrier.input(stream, buffer.first(filled));
  KLV_TRY(got);
  return filled == buffer.size();
}

}  // namespace

void TlsDialer::write(StreamId stream, std::optional<ByteView> bytes) {
  outbox_.put(stream, bytes);
  waker_.wake();
}

void TlsDialer::run(StreamCarrier& carrier, std::stop_token stop) {
  stop_ = stop;
  const std::stop_callback on_stop(stop, [&] { waker_.wake(); });
  while (!stop.stop_requested()) {
    const auto outcome = connect_and_carry(carrier);
    if (!outcome && !stop.stop_requested()) log_(LogLevel::error, fmt::format("tls: {}", outcome.error()));
    const Uptime retry_at = uptime() + pause_after(failures_++);
    while (const auto left = time_left(retry_at)) waker_.wait(*left);
  }
}

Result<> TlsDialer::connect_and_carry(StreamCarrier& carrier) {
  TlsConnection connection = KLV_TRY(connect());
  failures_ = 0;
  const StreamId stream = carrier.open();
  log_(LogLevel::info, fmt::format("tls: connected to {}", front_.endpoint.to_string()));
  const auto outcome = carry(connection, carrier, stream);
  carrier.close(stream);
  return outcome;
}

Result<transport::SocketAddress> TlsDialer::next_address(Uptime deadline) {
  Lookup lookup = look_up(front_.endpoint);
  while (lookup.wait_for(50ms) != std::future_status::ready) KLV_TRY(time_left(deadline));
  // A failure leaves the addresses that are known: the resolver may itself lie behind the broken tunnel.
  if (auto found = lookup.get(); found || addresses_.empty()) addresses_ = KLV_TRY(std::move(found));
  return addresses_[failures_ % addresses_.size()];
}

Result<TlsConnection> TlsDialer::connect() {
  const Uptime deadline = uptime() + connect_limit;
  const transport::SocketAddress address = KLV_TRY(next_address(deadline));
  TlsConnection connection = KLV_TRY(TlsConnection::open(address, front_));
  while (!KLV_TRY(connection.handshake())) {
    const Uptime left = KLV_TRY(time_left(deadline));
    waker_.wait(left, connection.fd(), connection.take_awaited());
  }
  return connection;
}

Result<> TlsDialer::carry(TlsConnection& connection, StreamCarrier& carrier, StreamId stream) {
  Bytes incoming(StreamCarrier::max_chunk), outgoing;
  ByteView unsent;
  while (!stop_.stop_requested()) {
    if (outbox_.has_ended(stream)) return fail("the stream was given up");
    if (unsent.empty()) {
      outbox_.take(stream, outgoing);
      unsent = outgoing;
    }
    // A slice at a time, so that neither direction starves the other.
    const ByteView slice = unsent.first(std::min(unsent.size(), StreamCarrier::max_chunk));
    const size_t written = slice.empty() ? 0 : KLV_TRY(connection.write(slice));
    unsent = unsent.subspan(written);
    const bool more_to_read = KLV_TRY(read_some(connection, incoming, carrier, stream));

    const short awaited = connection.take_awaited();
    if (written == 0 && !more_to_read) waker_.wait(1h, connection.fd(), awaited);
  }
  return {};
}

Result<Uptime> TlsDialer::time_left(Uptime deadline) const {
  const Uptime left = deadline - uptime();
  if (left <= 0s || stop_.stop_requested()) return fail("timed out");
  return left;
}

}  // namespace klv::engine
