#include "apps/desktop/model/names/local_sockets.h"

#include <netinet/in.h>

namespace klv::app {

bool isListening(uint16_t port, std::chrono::seconds timeout) {
  const UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const timeval limit{.tv_sec = timeout.count()};
  const sockaddr_in app{.sin_family = AF_INET, .sin_port = htons(port), .sin_addr = {htonl(INADDR_LOOPBACK)}};
  return socket && ::setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) == 0 &&
         ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&app), sizeof app) == 0;
}

Result<Ipv4> boundAddress(const UniqueFd& socket) {
  sockaddr_in address{};
  socklen_t size = sizeof address;
  if (::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0) return fail_errno();
  return Ipv4(ntohl(address.sin_addr.s_addr));
}

}  // namespace klv::app
