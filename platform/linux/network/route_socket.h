#pragma once

#include <functional>
#include <memory>

#include <libmnl/libmnl.h>
#include <linux/rtnetlink.h>

#include "core/base/bytes.h"
#include "core/base/result.h"

namespace klv::platform {

/// One request about links, addresses, routes or rules.
class RouteRequest {
 public:
  template <class Header>
  RouteRequest(uint16_t type, uint16_t flags, const Header& header) {
    nlmsghdr* message = mnl_nlmsg_put_header(buffer_.data());
    message->nlmsg_type = type;
    message->nlmsg_flags = NLM_F_REQUEST | NLM_F_ACK | flags;
    std::memcpy(mnl_nlmsg_put_extra_header(message, sizeof header), &header, sizeof header);
  }

  RouteRequest& withBytes(uint16_t attribute, ByteView value) {
    mnl_attr_put(message(), attribute, value.size(), value.data());
    return *this;
  }
  template <class Value>
  RouteRequest& with(uint16_t attribute, const Value& value) {
    return withBytes(attribute, {reinterpret_cast<const uint8_t*>(&value), sizeof value});
  }

  nlmsghdr* message() { return reinterpret_cast<nlmsghdr*>(buffer_.data()); }

 private:
  alignas(nlmsghdr) std::array<uint8_t, 256> buffer_{};
};

/// The routing side of netlink.
class RouteSocket {
 public:
  using Visitor = std::function<void(const nlmsghdr&)>;

  /// With `groups` it is for notifications, and does not block.
  static Result<RouteSocket> open(unsigned groups = 0);

  int fd() const { return mnl_socket_get_fd(socket_.get()); }

  /// Waits for the kernel's verdict. `visit` sees what a dump lists.
  Result<> ask(RouteRequest request, const Visitor& visit = {});
  /// Shows `visit` the notifications that have come. Fails if some were lost.
  Result<> drain(const Visitor& visit);

 private:
  explicit RouteSocket(mnl_socket* socket) : socket_(socket, mnl_socket_close) {}

  /// Whether more is to come.
  Result<bool> receive(const Visitor& visit);

  std::unique_ptr<mnl_socket, decltype(&mnl_socket_close)> socket_;
};

template <class Header>
const Header& headerOf(const nlmsghdr& message) {
  return *static_cast<const Header*>(mnl_nlmsg_get_payload(&message));
}

/// Empty when the message about a route has no such attribute.
ByteView routeAttribute(const nlmsghdr& route, uint16_t attribute);

}  // namespace klv::platform
