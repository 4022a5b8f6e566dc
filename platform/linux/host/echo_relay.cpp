#include "platform/linux/host/echo_relay.h"

#include <array>

#include <netinet/ip_icmp.h>
#include <sys/socket.h>

namespace klv::platform {

using Datagram = std::array<uint8_t, 512>;

EchoRelay::EchoRelay(EventLoop& loop, UniqueFd icmp, UniqueFd app, std::function<void()> onEnd)
    : icmp_(std::move(icmp)),
      app_(std::move(app)),
      requests_(loop, app_.get(),
                [this, onEnd = std::move(onEnd)] {
                  if (!passRequest()) onEnd();
                }),
      replies_(loop, icmp_.get(), [this] { passReply(); }) {}

bool EchoRelay::passRequest() {
  Datagram request;
  const ssize_t size = ::recv(app_.get(), request.data(), request.size(), MSG_DONTWAIT);
  if (size > 0 && request[0] == ICMP_ECHO) ::send(icmp_.get(), request.data(), size, MSG_DONTWAIT);
  return size > 0 || (size < 0 && errno == EAGAIN);
}

void EchoRelay::passReply() {
  Datagram packet{};
  const ssize_t size = ::recv(icmp_.get(), packet.data(), packet.size(), MSG_DONTWAIT);
  const ssize_t header = 4 * (packet[0] & 0x0f);
  // Other ICMP messages quote the packets of other users.
  if (size <= header || packet[header] != ICMP_ECHOREPLY) return;
  ::send(app_.get(), &packet[header], size - header, MSG_DONTWAIT | MSG_NOSIGNAL);
}

}  // namespace klv::platform
