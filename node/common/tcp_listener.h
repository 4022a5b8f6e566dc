#pragma once

#include <functional>

#include "node/common/tcp_stream.h"

namespace klv::node {

class TcpListener {
 public:
  /// A failure is the system's bare reason.
  static Result<TcpListener> bind(const transport::SocketAddress& address);

  /// With the port that the system chose, if it was left to it.
  const transport::SocketAddress& address() const { return address_; }

  /// Hands over every connection, usually to be spawned as a task. Strangers can cause most errors of
  /// `accept`, by using up descriptors for one, so it pauses and goes on; it ends only when the listener
  /// itself is broken.
  Task<Result<>> accept_loop(std::function<void(TcpStream)> accepted) const;

 private:
  TcpListener(UniqueFd fd, const transport::SocketAddress& address) : fd_(std::move(fd)), address_(address) {}

  UniqueFd fd_;
  transport::SocketAddress address_;
};

}  // namespace klv::node
