#pragma once

#include "core/base/unique_fd.h"
#include "core/transport/socket_address.h"
#include "node/common/readiness.h"

namespace klv::node {

/// A TCP connection whose small writes leave at once. One task may read while another, joined with it,
/// writes. Failures are the system's bare reason; a deadline that passes is `std::errc::timed_out`.
class TcpStream {
 public:
  /// `fd` is non-blocking.
  explicit TcpStream(UniqueFd fd);
  TcpStream(TcpStream&&) = default;

  static Task<Result<TcpStream>> connect(transport::SocketAddress remote, Instant deadline);

  /// None once the peer has ended its sending.
  Task<Result<size_t>> read_some(MutableByteView into, Instant deadline);
  Task<Result<>> write_all(ByteView bytes, Instant deadline);
  void shutdown_sending();

  /// The same without waiting: nothing where they would have to.
  Result<std::optional<size_t>> try_read(MutableByteView into);
  Result<std::optional<size_t>> try_write(ByteView bytes);
  Readiness& readiness() { return readiness_; }

  int fd() const { return fd_.get(); }

 private:
  UniqueFd fd_;
  Readiness readiness_;
};

}  // namespace klv::node
