/*
 * Opens TCP connections without blocking, and compares the address that a socket sends from with
 * the one that the current routes would choose. `TlsClient` takes a difference between the two as
 * the sign of a better path.
 */
#include "platform/linux/provider/tcp_socket.h"

#include <memory>

#include <netdb.h>
#include <netinet/tcp.h>

#include "platform/linux/network/interfaces.h"

namespace klv::platform {
namespace {

/// What waits unsent in the kernel delays every packet behind it, and a little is enough to keep the link
/// busy.
constexpr int maxUnsent = 256 << 10;

auto socketAddressOf(const std::string& numericAddress, uint16_t port) {
  const addrinfo hints{.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV, .ai_socktype = SOCK_STREAM};
  addrinfo* found = nullptr;
  // After a failure the pointer has no defined value, and the deleter must not get it.
  if (::getaddrinfo(numericAddress.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
    found = nullptr;
  return std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)>(found, ::freeaddrinfo);
}

struct SocketAddress {
  sockaddr* get() { return reinterpret_cast<sockaddr*>(&storage); }

  sockaddr_storage storage{};
  // Goes in as the room available and comes back as the length of the address, which `connect`
  // then needs.
  socklen_t size = sizeof storage;
};

}  // namespace

bool isNumericAddress(const std::string& host) { return socketAddressOf(host, 0) != nullptr; }

Result<UniqueFd> beginTcpConnection(const std::string& numericAddress, uint16_t port,
                                    std::chrono::seconds keepAliveIdle) {
  const auto peer = socketAddressOf(numericAddress, port);
  if (!peer) return fail("{} is not an address", numericAddress);
  UniqueFd socket(::socket(peer->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!socket) return fail_errno();

  const auto set = [&](int level, int option, int value) {
    return ::setsockopt(socket.get(), level, option, &value, sizeof value) == 0;
  };
  // With the low-water mark, the socket counts as writable only while less than 262,144 bytes wait
  // unsent.
  if (!set(IPPROTO_TCP, TCP_NODELAY, 1) || !set(IPPROTO_TCP, TCP_NOTSENT_LOWAT, maxUnsent) ||
      !set(SOL_SOCKET, SO_KEEPALIVE, 1) ||
      !set(IPPROTO_TCP, TCP_KEEPIDLE, static_cast<int>(keepAliveIdle.count()))) {
    return fail_errno();
  }
  // Success means only that connecting has begun; a later failure shows up on the socket. A
  // missing route can fail right here, and `TlsClient` then waits for another path.
  if (::connect(socket.get(), peer->ai_addr, peer->ai_addrlen) != 0 && errno != EINPROGRESS)
    return fail_errno();
  return socket;
}

std::string sourceAddress(int socket) {
  SocketAddress source;
  return ::getsockname(socket, source.get(), &source.size) == 0 ? addressText(source.get()) : "";
}

std::string bestSourceAddress(int socket) {
  SocketAddress peer;
  // Fails while the socket is not connected. The empty text keeps `usePath` from reporting a
  // better path.
  if (::getpeername(socket, peer.get(), &peer.size) != 0) return "";
  // Connecting a datagram socket looks the route up, and sends nothing.
  const UniqueFd probe(::socket(peer.storage.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  return probe && ::connect(probe.get(), peer.get(), peer.size) == 0 ? sourceAddress(probe.get()) : "";
}

}  // namespace klv::platform
