/*
 * Sends requests to the kernel over netlink and reads its replies and notifications. Both ask()
 * and drain() loop over receive(), which handles one datagram at a time: the first until the
 * kernel's verdict, the second until the queue is empty.
 */
#include "platform/linux/netlink/netlink_socket.h"

#include <unistd.h>

namespace klv::platform {

Result<NetlinkSocket> NetlinkSocket::open(int family, unsigned groups) {
  NetlinkSocket opened(mnl_socket_open2(family, SOCK_CLOEXEC | (groups != 0 ? SOCK_NONBLOCK : 0)));
  if (!opened.socket_ || mnl_socket_bind(opened.socket_.get(), groups, MNL_SOCKET_AUTOPID) != 0) {
    return fail_errno("open a netlink socket");
  }
  return opened;
}

Result<> NetlinkSocket::ask(NetlinkRequest request, const Visitor& visit) {
  const nlmsghdr* message = request.message();
  if (mnl_socket_sendto(socket_.get(), message, message->nlmsg_len) < 0) return fail_errno();
  for (bool more = true; more;) more = KLV_TRY(receive(visit));
  return {};
}

// Tests whether receive() succeeded, not what it returned, so it reads on until an error. An empty
// queue shows as operation_would_block, which needs a socket opened with groups; on a blocking one
// this would wait.
Result<> NetlinkSocket::drain(const Visitor& visit) {
  for (;;) {
    const auto more = receive(visit);
    if (more) continue;
    return more.error().is(std::errc::operation_would_block) ? Result<>() : fail(more.error());
  }
}

Result<bool> NetlinkSocket::receive(const Visitor& visit) {
  alignas(nlmsghdr) std::array<uint8_t, 32 << 10> buffer;
  int left = TEMP_FAILURE_RETRY(mnl_socket_recvfrom(socket_.get(), buffer.data(), buffer.size()));
  if (left < 0) return fail_errno();

  const auto* message = reinterpret_cast<const nlmsghdr*>(buffer.data());
  for (; mnl_nlmsg_ok(message, left); message = mnl_nlmsg_next(message, &left)) {
    if (message->nlmsg_type == NLMSG_DONE || message->nlmsg_type == NLMSG_ERROR) {
      // Both types begin with an int: 0 for success, or a negative errno. A payload of -EEXIST
      // thus becomes the error EEXIST.
      const int error = -headerOf<int>(*message);
      if (error != 0) return fail(std::error_code(error, std::generic_category()));
      return false;
    }
    // The message lies in this call's buffer, so a visitor must copy what it wants to keep.
    if (visit) visit(*message);
  }
  return true;
}

// The first match wins. The view points into the message and lives no longer than it does.
ByteView Attributes::operator[](uint16_t type) const {
  const uint8_t* end = bytes.data() + bytes.size();
  for (const auto* each = reinterpret_cast<const nlattr*>(bytes.data());
       mnl_attr_ok(each, static_cast<int>(end - reinterpret_cast<const uint8_t*>(each)));
       each = mnl_attr_next(each)) {
    if (mnl_attr_get_type(each) != type) continue;
    return {static_cast<const uint8_t*>(mnl_attr_get_payload(each)), mnl_attr_get_payload_len(each)};
  }
  return {};
}

}  // namespace klv::platform
