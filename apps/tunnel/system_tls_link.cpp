/*
 * Keeps one TLS connection to the node alive and ties an engine stream to it. `connect` makes the
 * connection, `ready` opens the stream, and from then on `received` feeds the engine while
 * `fromCore` sends its bytes out. Every loss goes through `fail`, which closes the stream, drops
 * the connection and schedules the next `connect`. All this runs on the queue except `fromCore`
 * and `waitForRoom`, which is why `connection_` and `generation_` change under the lock.
 */
#include "apps/tunnel/system_tls_link.h"

#include "platform/provider/logger.h"

namespace klv::tunnel {
namespace {

using namespace std::chrono_literals;

constexpr platform::Logger log{"tls"};
constexpr auto connectTimeOut = 20s;

/// 0.5, 1, 2, 4, 8 and 16 s, then 30 s each time.
std::chrono::milliseconds backOff(int failures) { return failures < 6 ? 500ms * (1 << failures) : 30s; }

}  // namespace

SystemTLSLink::SystemTLSLink(std::unique_ptr<platform::NetworkQueue> queue, klv_tunnel* tunnel,
                             TLSFields fields, std::function<void(bool)> onReconnecting)
    : tunnel_(tunnel),
      fields_(std::move(fields)),
      onReconnecting_(std::move(onReconnecting)),
      queue_(std::move(queue)) {}

void SystemTLSLink::start() {
  queue_->async([this] { connect(); });
}

void SystemTLSLink::stop() {
  // Waits until the queue has run this, so calling it from the queue's own thread would block for
  // good.
  queue_->sync([this] {
    stopped_ = true;
    dropConnection();
  });
}

platform::TlsParameters SystemTLSLink::parameters() const {
  return {.host = fields_.host,
          .port = fields_.port,
          .serverName = fields_.serverName,
          .applicationProtocols = {"h2", "http/1.1"},
          .keepAliveIdle = 30s,
          .verify = [pin = fields_.pin](ByteView leaf) {
            const bool matches = pin.matches(leaf);
            if (!matches) log.error("node certificate does not match the pin");
            return matches;
          }};
}

void SystemTLSLink::connect() {
  // A retry scheduled by `fail` may still come due after the stop.
  if (stopped_) return;
  const Connection connection = queue_->connect(parameters(), *this);
  {
    const std::scoped_lock lock(lock_);
    connection_ = connection;
  }
  // The weak pointer tells this attempt from a later one without keeping it alive. `connection_`
  // is tested first because after a drop both sides would be null and thus equal.
  queue_->asyncAfter(connectTimeOut, [this, attempt = std::weak_ptr(connection)] {
    if (connection_ && attempt.lock() == connection_ && generation_ == 0) fail("timed out");
  });
}

void SystemTLSLink::waiting(const Error& reason) { log.info("waiting for network: {}", reason); }

void SystemTLSLink::ready() {
  failures_ = 0;
  const uint64_t stream = klv_tunnel_stream_open(tunnel_);
  {
    const std::scoped_lock lock(lock_);
    generation_ = stream;
  }
  log.info("TLS ready (stream {}, via {})", stream, connection_->interfaceName().value_or("?"));
  onReconnecting_(false);
}

void SystemTLSLink::received(ByteView bytes) {
  klv_tunnel_stream_input(tunnel_, generation_, bytes.data(), bytes.size());
}

// Bytes leave on the caller's thread, uncopied. But the engine begins a stream before the link has learned
// its id, so those first ones take the way over the queue.
void SystemTLSLink::fromCore(uint64_t stream, std::optional<ByteView> bytes) {
  std::unique_lock lock(lock_);
  // While anything waits on the queue, later bytes must queue as well, or they would overtake it.
  if (bytes && connection_ && stream == generation_ && queuedFromCore_ == 0) {
    // The copy keeps the connection alive if the queue drops it once the lock is released.
    const Connection connection = connection_;
    lock.unlock();
    return connection->send(*bytes);
  }
  ++queuedFromCore_;
  // The view may not outlive this call, so the bytes are copied.
  queue_->async([this, stream, copy = bytes.transform(copy_of)] { passOn(stream, copy); });
}

void SystemTLSLink::passOn(uint64_t stream, const std::optional<Bytes>& bytes) {
  if (connection_ && stream == generation_)
    bytes ? connection_->send(*bytes) : fail("core closed the stream");
  // Counted down only after the send, so that no direct send slips ahead of it. The lock comes
  // this late because `fail` takes it too, and the mutex is not recursive.
  const std::scoped_lock lock(lock_);
  --queuedFromCore_;
}

void SystemTLSLink::waitForRoom() {
  std::unique_lock lock(lock_);
  const Connection connection = connection_;
  lock.unlock();
  if (connection) connection->waitForRoom();
}

void SystemTLSLink::betterPathAvailable() {
  // Without a stream there is no ready connection to replace, and an attempt under way goes on.
  if (generation_ == 0) return;
  log.info("better path available, reconnecting");
  failures_ = 0;
  fail("better path");
}

void SystemTLSLink::fail(std::string_view reason) {
  log.error("TLS connection lost: {}", reason);
  // Must precede `dropConnection`, which sets the stream's id to 0.
  if (generation_ != 0) klv_tunnel_stream_closed(tunnel_, generation_);
  dropConnection();
  onReconnecting_(true);
  // The old count is passed on: the first loss gives `backOff(0)`, 500 ms, and the next failure in
  // a row 1 s.
  queue_->asyncAfter(backOff(failures_++), [this] { connect(); });
}

void SystemTLSLink::dropConnection() {
  std::unique_lock lock(lock_);
  generation_ = 0;
  const Connection connection = std::exchange(connection_, nullptr);
  lock.unlock();
  // Called without the lock, on a pointer already taken out of `connection_`, so no other thread
  // can pick it up any more.
  if (connection) connection->cancel();
}

}  // namespace klv::tunnel
