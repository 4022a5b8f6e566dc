#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/bytes.h"
#include "core/base/result.h"
#include "platform/provider/serial_queue.h"

namespace klv::platform {

struct TlsParameters {
  /// A name or an address; an IPv6 one may stand in brackets.
  std::string host;
  uint16_t port = 0;
  std::string serverName;
  std::vector<std::string> applicationProtocols;
  std::chrono::seconds keepAliveIdle;
  /// Takes the place of every other check of the peer's certificates.
  std::function<bool(ByteView leafCertificate)> verify;
};

/// What a connection reports, on its queue and never after `cancel`. Any of them may cancel it.
class TlsObserver {
 public:
  /// There is no way to the peer for now. The connection tries again when the network changes.
  virtual void waiting(const Error& reason) = 0;
  virtual void ready() = 0;
  /// It never became ready.
  virtual void failed(const Error& reason) = 0;
  /// At most 65536 bytes.
  virtual void received(ByteView bytes) = 0;
  virtual void closedByPeer() = 0;
  virtual void receiveFailed(const Error& reason) = 0;
  virtual void sendFailed(const Error& reason) = 0;
  /// A new connection would leave the machine by another way than this one.
  virtual void betterPathAvailable() = 0;

 protected:
  ~TlsObserver() = default;
};

/// TLS over TCP with no delay, outside the tunnel.
class TlsConnection {
 public:
  virtual ~TlsConnection() = default;

  /// From any thread, once ready. It never waits: what the socket does not take is kept.
  virtual void send(ByteView bytes) = 0;
  /// Waits while much is kept, so that a sender keeps the pace of the network. Not for the queue's thread.
  virtual void waitForRoom() = 0;

  /// On the queue.
  virtual std::optional<std::string> interfaceName() const = 0;
  /// On the queue, and before the queue ends.
  virtual void cancel() = 0;
};

/// A queue with a thread of its own, on which connections live.
class NetworkQueue : public SerialQueue {
 public:
  /// On the queue. Nothing is reported before it has returned.
  virtual std::shared_ptr<TlsConnection> connect(TlsParameters parameters, TlsObserver& observer) = 0;
};

}  // namespace klv::platform
