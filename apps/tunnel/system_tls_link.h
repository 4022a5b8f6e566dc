#pragma once

#include <mutex>

#include "apps/tunnel/tls_fields.h"
#include "core/bridge/klv.h"
#include "platform/provider/tls_connection.h"

namespace klv::tunnel {

/// Carries the engine's stream to a pinned node over the system's TLS, one connection at a time, and never
/// gives up. It knows nothing of what the stream holds.
class SystemTLSLink final : private platform::TlsObserver {
 public:
  /// `tunnel` is stopped after the link. `onReconnecting` runs on the queue: with true whenever a connection
  /// is lost, with false whenever one is ready.
  SystemTLSLink(std::unique_ptr<platform::NetworkQueue> queue, klv_tunnel* tunnel, TLSFields fields,
                std::function<void(bool)> onReconnecting);

  void start();
  /// When it returns, the link makes no more calls. Not for the queue's thread.
  void stop();

  /// From the engine's threads, one call at a time. No bytes mean that the engine has ended that stream.
  void fromCore(uint64_t stream, std::optional<ByteView> bytes);
  /// Holds a sender of packets back while the connection cannot keep up.
  void waitForRoom();

 private:
  using Connection = std::shared_ptr<platform::TlsConnection>;

  platform::TlsParameters parameters() const;
  void connect();
  void passOn(uint64_t stream, const std::optional<Bytes>& bytes);
  void fail(std::string_view reason);
  void dropConnection();

  void waiting(const Error& reason) override;
  void ready() override;
  void failed(const Error& reason) override { fail(reason.message); }
  void received(ByteView bytes) override;
  void closedByPeer() override { fail("closed by the node"); }
  void receiveFailed(const Error& reason) override { fail(reason.within("receive").message); }
  void sendFailed(const Error& reason) override { fail(reason.within("send").message); }
  void betterPathAvailable() override;

  klv_tunnel* const tunnel_;
  const TLSFields fields_;
  const std::function<void(bool)> onReconnecting_;

  /// The queue alone writes the next two, under the lock, so it may read them without.
  std::mutex lock_;
  Connection connection_;
  /// The engine's stream on `connection_`; 0 until that is ready.
  uint64_t generation_ = 0;
  /// Calls of `fromCore` that wait on the queue. No later one may overtake them.
  size_t queuedFromCore_ = 0;

  /// Since the last connection that became ready.
  int failures_ = 0;
  bool stopped_ = false;

  /// Last, so that its thread has ended before anything else goes.
  std::unique_ptr<platform::NetworkQueue> queue_;
};

}  // namespace klv::tunnel
