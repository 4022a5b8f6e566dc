#pragma once

#include <functional>
#include <memory>

#include <libmnl/libmnl.h>
#include <linux/rtnetlink.h>

#include "core/base/bytes.h"
#include "core/base/result.h"

namespace klv::platform {

class NetlinkRequest {
 public:
  template <class Header>
  NetlinkRequest(uint16_t type, uint16_t flags, const Header& header) {
    nlmsghdr* message = mnl_nlmsg_put_header(buffer_.data());
    message->nlmsg_type = type;
    message->nlmsg_flags = NLM_F_REQUEST | NLM_F_ACK | flags;
    std::memcpy(mnl_nlmsg_put_extra_header(message, sizeof header), &header, sizeof header);
  }

  NetlinkRequest& withBytes(uint16_t attribute, ByteView value) {
    mnl_attr_put(message(), attribute, value.size(), value.data());
    return *this;
  }
  template <class Value>
  NetlinkRequest& with(uint16_t attribute, const Value& value) {
    return withBytes(attribute, {reinterpret_cast<const uint8_t*>(&value), sizeof value});
  }

  nlmsghdr* message() { return reinterpret_cast<nlmsghdr*>(buffer_.data()); }

 private:
  alignas(nlmsghdr) std::array<uint8_t, 256> buffer_{};
};

class NetlinkSocket {
 public:
  using Visitor = std::function<void(const nlmsghdr&)>;

  /// `family` is NETLINK_ROUTE or the like. With `groups` it is for notifications, and does not block.
  static Result<NetlinkSocket> open(int family, unsigned groups = 0);

  int fd() const { return mnl_socket_get_fd(socket_.get()); }

  /// Waits for the kernel's verdict. `visit` sees what a dump lists.
  Result<> ask(NetlinkRequest request, const Visitor& visit = {});
  /// Shows `visit` the notifications that have come. Fails if some were lost.
  Result<> drain(const Visitor& visit);

 private:
  explicit NetlinkSocket(mnl_socket* socket) : socket_(socket, mnl_socket_close) {}

  /// Whether more is to come.
  Result<bool> receive(const Visitor& visit);

  std::unique_ptr<mnl_socket, decltype(&mnl_socket_close)> socket_;
};

template <class Header>
const Header& headerOf(const nlmsghdr& message) {
  return *static_cast<const Header*>(mnl_nlmsg_get_payload(&message));
}

/// The attributes of a message, or those that are nested in another.
struct Attributes {
  ByteView bytes;

  template <class Header>
  static Attributes after(const nlmsghdr& message) {
    return {{static_cast<const uint8_t*>(mnl_nlmsg_get_payload_offset(&message, sizeof(Header))),
             static_cast<const uint8_t*>(mnl_nlmsg_get_payload_tail(&message))}};
  }

  /// Empty when there is no such attribute.
  ByteView operator[](uint16_t type) const;
  Attributes nested(uint16_t type) const { return {(*this)[type]}; }
};

}  // namespace klv::platform
