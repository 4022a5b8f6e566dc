/*
 * Gives a non-blocking TCP socket blocking calls that end at a deadline or on a stop request.
 * Connecting, sending, receiving and looking up a name all go through `wait`, which polls the
 * descriptor in question together with an event that the stop callback writes. The time left is
 * measured against the one `deadline_`, so successive waits use up the same allowance.
 */
#include "core/proto/timed_socket.h"

#include <algorithm>
#include <future>
#include <thread>

#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>

namespace klv::proto {
namespace {

using transport::HostPort;
using transport::SocketAddress;

UniqueFd make_event() { return UniqueFd(::eventfd(0, EFD_CLOEXEC)); }

/// A name's IPv4 address comes first, since that is where the fronts listen.
Result<SocketAddress> look_up(const HostPort& endpoint) {
  const auto addresses = KLV_TRY(endpoint.resolve());
  const auto ipv4 = std::ranges::find(addresses, AF_INET, &SocketAddress::family);
  return ipv4 != addresses.end() ? *ipv4 : addresses.front();
}

}  // namespace

// The event must exist before the callback is registered, because a stop that was already
// requested runs the callback at once.
TimedSocket::TimedSocket(std::stop_token stop)
    : stopped_(make_event()), on_stop_(std::move(stop), [this] { ::eventfd_write(stopped_.get(), 1); }) {}

Result<> TimedSocket::connect(const HostPort& endpoint) {
  const SocketAddress address = KLV_TRY(resolve(endpoint));
  socket_.reset(::socket(address.family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!socket_) return fail_errno();
  const int on = 1;
  ::setsockopt(socket_.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  if (::connect(socket_.get(), address.data(), address.size()) < 0 && errno != EINPROGRESS) {
    return fail_errno();
  }

  // Writable means only that the attempt has ended. SO_ERROR then tells whether it succeeded.
  KLV_TRY(wait(socket_.get(), POLLOUT));
  int error = 0;
  socklen_t size = sizeof error;
  if (::getsockopt(socket_.get(), SOL_SOCKET, SO_ERROR, &error, &size) < 0) return fail_errno();
  if (error != 0) return fail(std::error_code(error, std::generic_category()));
  return {};
}

Result<> TimedSocket::send_all(ByteView bytes) {
  while (!bytes.empty()) {
    KLV_TRY(wait(socket_.get(), POLLOUT));
    // Without MSG_NOSIGNAL, sending to a peer that has closed could kill the process with SIGPIPE.
    // The call may also take just part of the bytes, hence the loop.
    const ssize_t count = ::send(socket_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (count < 0 && errno != EAGAIN) return fail_errno();
    if (count > 0) bytes = bytes.subspan(count);
  }
  return {};
}

Result<ByteView> TimedSocket::receive(MutableByteView buffer) {
  for (;;) {
    KLV_TRY(wait(socket_.get(), POLLIN));
    const ssize_t count = ::recv(socket_.get(), buffer.data(), buffer.size(), 0);
    // Zero bytes mean that the peer has closed, and the empty view passes that on in the form that
    // MessageReader::feed expects. `buffer` must therefore not be empty.
    if (count >= 0) return buffer.first(count);
    if (errno != EAGAIN) return fail_errno();
  }
}

Result<SocketAddress> TimedSocket::resolve(const HostPort& endpoint) {
  if (const auto literal = SocketAddress::of(endpoint.host, endpoint.port)) return *literal;

  // The system's resolver cannot be interrupted, so it gets a thread that may be left behind.
  const auto done = std::make_shared<UniqueFd>(make_event());
  if (!*done) return fail_errno();
  std::promise<Result<SocketAddress>> promise;
  auto address = promise.get_future();
  std::thread([endpoint, done, promise = std::move(promise)] mutable {
    promise.set_value(look_up(endpoint));
    ::eventfd_write(done->get(), 1);
  }).detach();
  KLV_TRY(wait(done->get(), POLLIN));
  // The thread sets the value before it writes the event, so this does not block.
  return address.get();
}

Result<> TimedSocket::wait(int fd, short events) {
  for (;;) {
    // Rounded up, so that 0.4 ms left becomes a poll of 1 ms and not an early timeout.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
    if (left <= 0) return fail(Error{"timeout", std::make_error_code(std::errc::timed_out)});
    pollfd watched[] = {{.fd = stopped_.get(), .events = POLLIN}, {.fd = fd, .events = events}};
    // An interrupted poll leaves both `revents` at zero, so the loop goes round and computes the
    // remaining time afresh.
    if (::poll(watched, std::size(watched), static_cast<int>(left)) < 0 && errno != EINTR)
      return fail_errno();
    // Nothing here reads the event, so it stays readable and later waits are cancelled too.
    // Testing it first lets a stop win when both are ready.
    if (watched[0].revents) return fail(std::make_error_code(std::errc::operation_canceled));
    // This includes errors and hang-ups, which poll reports unasked; the caller's next call on the
    // socket brings them to light.
    if (watched[1].revents) return {};
  }
}

}  // namespace klv::proto
