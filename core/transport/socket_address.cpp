/*
 * Converts socket addresses between text, the structures the system calls use, and a union that
 * holds either family. The family field decides which union member is read, and anything other
 * than `AF_INET` is read as IPv6. Ports and IPv4 addresses are stored in network byte order, so
 * they are swapped on the way in and again on the way out. Parsing accepts numeric addresses only
 * and gives nothing for other text.
 */
#include "core/transport/socket_address.h"

#include <algorithm>

#include "core/base/ip.h"
#include "core/transport/host_port.h"

namespace klv::transport {

SocketAddress::SocketAddress(const sockaddr* address, socklen_t size) {
  // The cap keeps a longer input from running past the union. After a shorter one the remaining
  // bytes stay zero.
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
  // The call reads this as the room available and overwrites it with the length used. That length
  // can be dropped, because `size()` follows from the family.
  socklen_t size = sizeof address.storage_;
  if (::getsockname(fd, &address.storage_.any, &size) < 0) return fail_errno();
  return address;
}

Result<SocketAddress> SocketAddress::of_peer(int fd) {
  SocketAddress address;
  socklen_t size = sizeof address.storage_;
  if (::getpeername(fd, &address.storage_.any, &size) < 0) return fail_errno();
  return address;
}

std::string SocketAddress::to_string() const {
  // An IPv4-mapped address keeps its IPv6 form here, unlike in `ip()`, so the text still shows the
  // family of the socket address.
  const std::string ip = family() == AF_INET ? Ipv4(ntohl(storage_.v4.sin_addr.s_addr)).to_string()
                                             : Ipv6::from_bytes(storage_.v6.sin6_addr.s6_addr)->to_string();
  return HostPort{ip, port()}.to_string();
}

namespace {

std::optional<Ipv4> ipv4_of(const sockaddr_in6& address) {
  if (!IN6_IS_ADDR_V4MAPPED(&address.sin6_addr)) return std::nullopt;
  const uint8_t* bytes = address.sin6_addr.s6_addr;
  return Ipv4(bytes[12], bytes[13], bytes[14], bytes[15]);
}

}  // namespace

std::string SocketAddress::ip() const {
  if (family() == AF_INET) return Ipv4(ntohl(storage_.v4.sin_addr.s_addr)).to_string();
  if (const auto v4 = ipv4_of(storage_.v6)) return v4->to_string();
  return Ipv6::from_bytes(storage_.v6.sin6_addr.s6_addr)->to_string();
}

bool SocketAddress::is_loopback() const {
  const auto v4 = family() == AF_INET ? Ipv4(ntohl(storage_.v4.sin_addr.s_addr)) : ipv4_of(storage_.v6);
  if (v4) return v4->value >> 24 == 127;
  return IN6_IS_ADDR_LOOPBACK(&storage_.v6.sin6_addr);
}

}  // namespace klv::transport
