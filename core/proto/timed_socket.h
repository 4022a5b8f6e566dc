#pragma once

#include <chrono>
#include <functional>
#include <stop_token>

#include "core/base/bytes.h"
#include "core/base/result.h"
#include "core/base/unique_fd.h"
#include "core/transport/host_port.h"

namespace klv::proto {

/// A TCP connection whose calls block, but never past a deadline ("timeout") or a request to stop.
class TimedSocket {
 public:
  using Clock = std::chrono::steady_clock;

  explicit TimedSocket(std::stop_token stop);

  /// Holds for every later call.
  void set_deadline(Clock::time_point deadline) { deadline_ = deadline; }

  Result<> connect(const transport::HostPort& endpoint);

  Result<> send_all(ByteView bytes);
  /// The filled start of `buffer`: empty once the peer has closed.
  Result<ByteView> receive(MutableByteView buffer);

 private:
  Result<transport::SocketAddress> resolve(const transport::HostPort& endpoint);
  Result<> wait(int fd, short events);

  UniqueFd socket_;
  Clock::time_point deadline_;
  UniqueFd stopped_;
  std::stop_callback<std::function<void()>> on_stop_;
};

}  // namespace klv::proto
