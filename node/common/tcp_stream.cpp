#include "node/common/tcp_stream.h"

#include <netinet/tcp.h>
#include <sys/socket.h>

namespace klv::node {
namespace {

Result<std::optional<size_t>> outcome(ssize_t count) {
  if (count >= 0) return count;
  if (errno == EAGAIN) return std::nullopt;
  return fail_errno();
}

}  // namespace

TcpStream::TcpStream(UniqueFd fd) : fd_(std::move(fd)), readiness_(fd_.get()) {
  const int on = 1;
  ::setsockopt(fd_.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

Task<Result<TcpStream>> TcpStream::connect(transport::SocketAddress remote, Instant deadline) {
  UniqueFd fd(::socket(remote.family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd) co_return fail_errno();
  TcpStream stream(std::move(fd));
  if (::connect(stream.fd(), remote.data(), remote.size()) < 0 && errno != EINPROGRESS)
    co_return fail_errno();

  KLV_CO_TRY(co_await stream.readiness().writable(deadline));
  int error = 0;
  socklen_t size = sizeof error;
  if (::getsockopt(stream.fd(), SOL_SOCKET, SO_ERROR, &error, &size) < 0) co_return fail_errno();
  if (error != 0) co_return fail(std::error_code(error, std::generic_category()));
  co_return stream;
}

Task<Result<size_t>> TcpStream::read_some(MutableByteView into, Instant deadline) {
  // Waiting first gives other tasks their turn, and holds a peer that never pauses to the deadline.
  while (true) {
    KLV_CO_TRY(co_await readiness_.readable(deadline));
    if (const auto count = KLV_CO_TRY(try_read(into))) co_return *count;
  }
}

Task<Result<>> TcpStream::write_all(ByteView bytes, Instant deadline) {
  while (true) {
    bytes = bytes.subspan(KLV_CO_TRY(try_write(bytes)).value_or(0));
    if (bytes.empty()) co_return Result<>();
    KLV_CO_TRY(co_await readiness_.writable(deadline));
  }
}

void TcpStream::shutdown_sending() { ::shutdown(fd(), SHUT_WR); }

Result<std::optional<size_t>> TcpStream::try_read(MutableByteView into) {
  return outcome(::recv(fd(), into.data(), into.size(), 0));
}

Result<std::optional<size_t>> TcpStream::try_write(ByteView bytes) {
  return outcome(::send(fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL));
}

}  // namespace klv::node
