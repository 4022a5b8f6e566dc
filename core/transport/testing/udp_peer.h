#pragma once

#include <deque>

#include "core/transport/receive_batch.h"

namespace klv::testing {

/// A UDP socket on the loopback interface that waits for what it expects.
class UdpPeer {
 public:
  UdpPeer();

  const transport::UdpSocket& socket() const { return socket_; }
  transport::SocketAddress address() const;

  void send(const std::vector<Bytes>& datagrams, const transport::SocketAddress& to) const;

  /// The next datagrams. It ends the test if they don't come.
  std::vector<Bytes> receive(size_t count = 1);
  /// Of the last datagram that `receive` gave.
  const transport::SocketAddress& sender() const { return sender_; }

 private:
  transport::UdpSocket socket_;
  transport::ReceiveBatch batch_{4};
  std::deque<std::pair<Bytes, transport::SocketAddress>> waiting_;
  transport::SocketAddress sender_;
};

}  // namespace klv::testing
