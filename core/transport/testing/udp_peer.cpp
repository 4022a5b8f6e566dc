/*
 * Gives tests a UDP endpoint whose receiving side blocks until enough datagrams have come.
 * Arrivals pass from the batch into a queue of copies, and `receive` takes from its front, so a
 * surplus waits for the next call.
 */
#include "core/transport/testing/udp_peer.h"

#include <poll.h>

#include "core/base/testing/results.h"

namespace klv::testing {

using transport::SocketAddress;

// Port 0 lets the kernel choose a free one, which `address()` then reads back from the socket.
UdpPeer::UdpPeer() : socket_(must(transport::UdpSocket::bind(*SocketAddress::parse("127.0.0.1:0")))) {}

SocketAddress UdpPeer::address() const { return must(SocketAddress::of_socket(socket_.fd())); }

void UdpPeer::send(const std::vector<Bytes>& datagrams, const SocketAddress& to) const {
  const std::vector<ByteView> views(datagrams.begin(), datagrams.end());
  EXPECT_EQ(must(socket_.send(views, &to)), datagrams.size());
}

std::vector<Bytes> UdpPeer::receive(size_t count) {
  while (waiting_.size() < count) {
    pollfd watched{.fd = socket_.fd(), .events = POLLIN};
    // The 30 seconds apply to each wait, not to the whole call.
    if (::poll(&watched, 1, 30'000) == 0) throw std::runtime_error("no datagram came");
    for (const auto& [bytes, from] : must(batch_.receive(socket_)))
      waiting_.emplace_back(copy_of(bytes), *from);
  }
  std::vector<Bytes> datagrams(count);
  for (Bytes& datagram : datagrams) {
    // Each round overwrites the sender, so the last datagram's remains.
    std::tie(datagram, sender_) = std::move(waiting_.front());
    waiting_.pop_front();
  }
  return datagrams;
}

}  // namespace klv::testing
