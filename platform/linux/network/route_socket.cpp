#include "platform/linux/network/route_socket.h"

#include <unistd.h>

namespace klv::platform {

Result<RouteSocket> RouteSocket::open(unsigned groups) {
  RouteSocket opened(mnl_socket_open2(NETLINK_ROUTE, SOCK_CLOEXEC | (groups != 0 ? SOCK_NONBLOCK : 0)));
  if (!opened.socket_ || mnl_socket_bind(opened.socket_.get(), groups, MNL_SOCKET_AUTOPID) != 0) {
    return fail_errno("open a routing socket");
  }
  return opened;
}

Result<> RouteSocket::ask(RouteRequest request, const Visitor& visit) {
  const nlmsghdr* message = request.message();
  if (mnl_socket_sendto(socket_.get(), message, message->nlmsg_len) < 0) return fail_errno();
  for (bool more = true; more;) more = KLV_TRY(receive(visit));
  return {};
}

Result<> RouteSocket::drain(const Visitor& visit) {
  for (;;) {
    const auto more = receive(visit);
    if (more) continue;
    return more.error().is(std::errc::operation_would_block) ? Result<>() : fail(more.error());
  }
}

Result<bool> RouteSocket::receive(const Visitor& visit) {
  alignas(nlmsghdr) std::array<uint8_t, 32 << 10> buffer;
  int left = TEMP_FAILURE_RETRY(mnl_socket_recvfrom(socket_.get(), buffer.data(), buffer.size()));
  if (left < 0) return fail_errno();

  const auto* message = reinterpret_cast<const nlmsghdr*>(buffer.data());
  for (; mnl_nlmsg_ok(message, left); message = mnl_nlmsg_next(message, &left)) {
    if (message->nlmsg_type == NLMSG_DONE || message->nlmsg_type == NLMSG_ERROR) {
      const int error = -headerOf<int>(*message);
      if (error != 0) return fail(std::error_code(error, std::generic_category()));
      return false;
    }
    if (visit) visit(*message);
  }
  return true;
}

ByteView routeAttribute(const nlmsghdr& route, uint16_t attribute) {
  const auto* end = static_cast<const char*>(mnl_nlmsg_get_payload_tail(&route));
  const auto* each = static_cast<const nlattr*>(mnl_nlmsg_get_payload_offset(&route, sizeof(rtmsg)));
  for (; mnl_attr_ok(each, static_cast<int>(end - reinterpret_cast<const char*>(each)));
       each = mnl_attr_next(each)) {
    if (mnl_attr_get_type(each) != attribute) continue;
    return {static_cast<const uint8_t*>(mnl_attr_get_payload(each)), mnl_attr_get_payload_len(each)};
  }
  return {};
}

}  // namespace klv::platform
