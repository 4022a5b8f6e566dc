#pragma once

#include <optional>
#include <string>

#include <netinet/in.h>

#include "core/base/bytes.h"
#include "core/base/result.h"

namespace klv::transport {

/// An IPv4 or IPv6 address and a port, as the system calls take them.
class SocketAddress {
 public:
  /// 0.0.0.0:0.
  SocketAddress() { storage_.v4.sin_family = AF_INET; }
  SocketAddress(const sockaddr* address, socklen_t size);

  /// "192.0.2.1:443" or "[2001:db8::1]:443"; never a host name.
  static std::optional<SocketAddress> parse(std::string_view text);
  /// `ip` stands without brackets.
  static std::optional<SocketAddress> of(std::string_view ip, uint16_t port);
  /// Where a socket is bound.
  static Result<SocketAddress> of_socket(int fd);
  /// Whom a connected socket is connected to.
  static Result<SocketAddress> of_peer(int fd);

  std::string to_string() const;
  /// The address alone, an IPv4 one as such even where a socket of both families holds it.
  std::string ip() const;
  bool is_loopback() const;

  int family() const { return storage_.any.sa_family; }
  uint16_t port() const { return ntohs(storage_.v4.sin_port); }

  const sockaddr* data() const { return &storage_.any; }
  socklen_t size() const { return family() == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6); }

  /// For `BytesHash`.
  operator ByteView() const { return {reinterpret_cast<const uint8_t*>(&storage_), size()}; }
  bool operator==(const SocketAddress& other) const { return text_of(*this) == text_of(other); }

 private:
  union {
    sockaddr_in6 v6;
    sockaddr_in v4;
    sockaddr any;
  } storage_{};
};

}  // namespace klv::transport

template <>
struct fmt::formatter<klv::transport::SocketAddress> : formatter<string_view> {
  auto format(const klv::transport::SocketAddress& address, format_context& context) const {
    return formatter<string_view>::format(address.to_string(), context);
  }
};
