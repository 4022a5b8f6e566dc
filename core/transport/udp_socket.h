#pragma once

#include <span>

#include "core/base/unique_fd.h"
#include "core/transport/socket_address.h"

namespace klv::transport {

/// A non-blocking UDP socket that sends in batches; a `ReceiveBatch` reads it. It knows no event loop: wait
/// on `fd()`. Threads may share one. Failures are the system's bare reason.
class UdpSocket {
 public:
  /// With receive offload where the kernel has it, and buffers that ride out a burst of some megabytes.
  static Result<UdpSocket> open(int family);
  /// Opened and bound.
  static Result<UdpSocket> bind(const SocketAddress& local);
  Result<> connect(const SocketAddress& remote) const;

  /// For a reader that may be slow: what comes while about that many bytes wait is dropped.
  void limit_waiting_bytes(int bytes) const;

  int fd() const { return fd_.get(); }

  /// Sends in order and without allocating, to `to` or else to the connected peer. A run of datagrams of one
  /// size travels through the kernel as one, where the kernel agrees; they need not lie side by side.
  ///
  /// Gives how many it took, which is fewer than all only when the socket's buffer is full. A datagram that
  /// the system refuses does not hold up the rest, and its reason is the result.
  Result<size_t> send(std::span<const ByteView> datagrams, const SocketAddress* to = nullptr) const;

 private:
  UdpSocket(UniqueFd fd, bool can_segment) : fd_(std::move(fd)), can_segment_(can_segment) {}

  UniqueFd fd_;
  bool can_segment_;
};

}  // namespace klv::transport
