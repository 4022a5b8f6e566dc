#include "node/common/tcp_listener.h"

#include <sys/socket.h>

#include "node/common/log.h"

namespace klv::node {
namespace {

using namespace std::chrono_literals;

constexpr Logger logger("klv_node::listener");

constexpr Duration pause_after_error = 100ms;
constexpr Duration between_warnings = 60s;

bool is_lasting(int error) { return error == EBADF || error == EINVAL || error == ENOTSOCK; }

}  // namespace

Result<TcpListener> TcpListener::bind(const transport::SocketAddress& address) {
  UniqueFd fd(::socket(address.family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  const int on = 1;
  if (!fd || ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) < 0 ||
      ::bind(fd.get(), address.data(), address.size()) < 0 || ::listen(fd.get(), SOMAXCONN) < 0) {
    return fail_errno();
  }
  const auto bound = KLV_TRY(transport::SocketAddress::of_socket(fd.get()));
  return TcpListener(std::move(fd), bound);
}

Task<Result<>> TcpListener::accept_loop(std::function<void(TcpStream)> accepted) const {
  Readiness readiness(fd_.get());
  Instant quiet_until;
  while (true) {
    KLV_CO_TRY(co_await readiness.readable(never));
    if (UniqueFd fd{::accept4(fd_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)}) {
      accepted(TcpStream(std::move(fd)));
    } else if (is_lasting(errno)) {
      co_return fail_errno();
    } else if (errno != EAGAIN && errno != ECONNABORTED) {
      const Error error = fail_errno().error();
      if (Clock::now() >= quiet_until) {
        logger.warn("cannot accept, pausing", {{"listen", address_}, {"e", error}});
        quiet_until = after(between_warnings);
      }
      co_await sleep_for(pause_after_error);
    }
  }
}

}  // namespace klv::node
