#include "core/transport/socket_address.h"

#include <algorithm>

#include "core/base/ip.h"
#include "core/transport/host_port.h"

namespace klv::transport {

SocketAddress::SocketAddress(const sockaddr* address, socklen_t size) {
  std::memcpy(&storage_, address, std::min<size_t>(size, sizeof storage_));
}

std::optional<SocketAddress> SocketAddress::parse(std::string_view text) {
  const auto written = HostPort::parse(text);
  return written ? of(written->host, written->port) : std::nullopt;
}

std::optional<SocketAddress> SocketAddress::of(std::string_view ip, uint16_t port) {
  SocketAddress address;
  if (const auto v4 = Ipv4::parse(ip)) {
    address.storage_.v4 = {.sin_family = AF_INET, .sin_port = htons(port), .sin_addr = {htonl(v4->value)}};
  } else if (const auto v6 = Ipv6::parse(ip)) {
    address.storage_.v6 = {.sin6_family = AF_INET6, .sin6_port = htons(port)};
    std::ranges::copy(v6->bytes, address.storage_.v6.sin6_addr.s6_addr);
  } else {
    return std::nullopt;
  }
  return address;
}

Result<SocketAddress> SocketAddress::of_socket(int fd) {
  SocketAddress address;
  socklen_t size = sizeof address.storage_;
  if (::getsockname(fd, &address.storage_.any, &size) < 0) return fail_errno();
  return address;
}

std::string SocketAddress::to_string() const {
  const std::string ip = family() == AF_INET ? Ipv4(ntohl(storage_.v4.sin_addr.s_addr)).to_string()
                                             : Ipv6::from_bytes(storage_.v6.sin6_addr.s6_addr)->to_string();
  return HostPort{ip, port()}.to_string();
}

}  // namespace klv::transport
