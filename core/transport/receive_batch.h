#pragma once

#include <memory>
#include <span>
#include <vector>

#include <sys/socket.h>

#include "core/transport/udp_socket.h"

namespace klv::transport {

/// Room for what one system call reads from a `UdpSocket`. One batch can serve any number of sockets in turn.
class ReceiveBatch {
 public:
  struct Datagram {
    MutableByteView bytes;
    const SocketAddress* from;
  };

  /// A slot takes 64 KiB of address space, and holds one datagram or a whole run that the kernel has joined.
  explicit ReceiveBatch(size_t slots);

  /// Datagrams that are already waiting, in order; none when there are none. They may be changed in place,
  /// and are valid until the next call.
  Result<std::span<const Datagram>> receive(const UdpSocket& socket);

 private:
  struct Slot {
    iovec buffer;
    sockaddr_in6 name;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    SocketAddress from;
  };

  void arm(size_t index);
  void unpack(size_t index);

  std::unique_ptr<uint8_t[]> memory_;
  std::vector<Slot> slots_;
  std::vector<mmsghdr> headers_;
  std::vector<Datagram> datagrams_;
};

}  // namespace klv::transport
