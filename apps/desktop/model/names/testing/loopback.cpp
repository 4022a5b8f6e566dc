/*
 * Gives tests blocking TCP sockets on loopback: a Stream is one end of a connection and a Listener
 * plays a server on a port that the kernel picks. Failures to connect, send or receive show in the
 * results, while a Listener that cannot be bound throws.
 */
#include "apps/desktop/model/names/testing/loopback.h"

#include <filesystem>
#include <system_error>

#include <netinet/in.h>
#include <poll.h>

namespace klv::testing {
namespace {

struct Address : sockaddr_in {
  Address(Ipv4 host, uint16_t port) : sockaddr_in{AF_INET, htons(port), {htonl(host.value)}} {}
  sockaddr* get() { return reinterpret_cast<sockaddr*>(this); }
};

constexpr Ipv4 localhost(127, 0, 0, 1);

UniqueFd withPatience(UniqueFd socket) {
  // Bounds accept as well as recv, so a peer that stays silent fails a test instead of hanging it.
  const timeval patience{.tv_sec = 20};
  ::setsockopt(socket.get(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  return socket;
}

UniqueFd boundTo(Ipv4 host) {
  UniqueFd socket(::socket(AF_INET, SOCK_STREAM, 0));
  if (socket && ::bind(socket.get(), Address(host, 0).get(), sizeof(Address)) != 0) socket.reset();
  return socket;
}

}  // namespace

Stream::Stream(UniqueFd socket) : socket_(withPatience(std::move(socket))) {}

Stream::Stream(uint16_t port, Ipv4 from) : Stream(boundTo(from)) {
  if (socket_ && ::connect(socket_.get(), Address(localhost, port).get(), sizeof(Address)) != 0)
    socket_.reset();
}

const Stream& Stream::send(std::string_view text) const {
  ::send(socket_.get(), text.data(), text.size(), MSG_NOSIGNAL);
  return *this;
}

void Stream::finishSending() const { ::shutdown(socket_.get(), SHUT_WR); }

std::string Stream::receive(size_t count) const {
  std::string text(count, '\0');
  // Waits for all `count` bytes, but gives fewer if the stream ends first, and an empty text if
  // recv fails with -1.
  text.resize(std::max<ssize_t>(::recv(socket_.get(), text.data(), count, MSG_WAITALL), 0));
  return text;
}

bool Stream::ends() const {
  char byte;
  const ssize_t size = ::recv(socket_.get(), &byte, 1, 0);
  // A reset counts as an end, since closing with unread input or with zero linger sends one.
  // Running out of patience does not, nor does a byte that arrives.
  return size == 0 || (size < 0 && errno == ECONNRESET);
}

Listener::Listener() : socket(withPatience(boundTo(localhost))) {
  if (!socket) throw std::system_error(errno, std::generic_category(), "loopback listener");
  Address bound(localhost, 0);
  socklen_t size = sizeof bound;
  ::listen(socket.get(), SOMAXCONN);
  ::getsockname(socket.get(), bound.get(), &size);
  port = ntohs(bound.sin_port);
}

Stream Listener::accept() const { return Stream(UniqueFd(::accept(socket.get(), nullptr, nullptr))); }

bool Listener::hasCaller() const {
  pollfd readable{.fd = socket.get(), .events = POLLIN};
  // With a timeout of 0 it only looks, and leaves the caller in the queue for accept.
  return ::poll(&readable, 1, 0) > 0;
}

size_t openDescriptors() {
  // Includes the descriptor that the listing itself holds, so only the difference between two
  // counts means anything.
  return std::ranges::distance(std::filesystem::directory_iterator("/proc/self/fd"));
}

}  // namespace klv::testing
