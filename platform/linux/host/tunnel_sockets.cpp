/*
 * Opens IPv4 sockets tied to the tunnel's device and bound to its address: a raw ICMP socket
 * connected to one peer, or a TCP listener. Both come from boundSocket, which fails until the
 * device has an address.
 */
#include "platform/linux/host/tunnel_sockets.h"

#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>

namespace klv::platform {
namespace {

template <class Value>
Result<> setOption(const UniqueFd& socket, int option, const Value& value) {
  if (::setsockopt(socket.get(), SOL_SOCKET, option, &value, sizeof value) != 0) return fail_errno();
  return {};
}

Result<UniqueFd> boundSocket(const TunDevice& device, int type, int protocol, uint16_t port) {
  UniqueFd socket(::socket(AF_INET, type | SOCK_CLOEXEC, protocol));
  if (!socket) return fail_errno();
  KLV_TRY(setOption(socket, SO_BINDTOIFINDEX, device.index));
  KLV_TRY(setOption(socket, SO_REUSEADDR, 1));

  ifreq query{};
  // The copy adds no terminator, but the zeroed query and the limit of IFNAMSIZ - 1 leave one in
  // place.
  device.name.copy(query.ifr_name, IFNAMSIZ - 1);
  if (::ioctl(socket.get(), SIOCGIFADDR, &query) != 0) return fail("The tunnel has no address yet");
  // The ioctl has filled in family and address, so with the port added the same structure serves
  // for the bind.
  reinterpret_cast<sockaddr_in&>(query.ifr_addr).sin_port = htons(port);
  if (::bind(socket.get(), &query.ifr_addr, sizeof query.ifr_addr) != 0) return fail_errno();
  return socket;
}

}  // namespace

Result<UniqueFd> openEchoSocket(const TunDevice& device, Ipv4 peer) {
  UniqueFd socket = KLV_TRY(boundSocket(device, SOCK_RAW, IPPROTO_ICMP, 0));
  // Once connected, the raw socket receives from this peer alone.
  const sockaddr_in address{.sin_family = AF_INET, .sin_addr = {htonl(peer.value)}};
  if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    return fail_errno();
  return socket;
}

Result<UniqueFd> openListener(const TunDevice& device, uint16_t port) {
  UniqueFd socket = KLV_TRY(boundSocket(device, SOCK_STREAM, IPPROTO_TCP, port));
  if (::listen(socket.get(), SOMAXCONN) != 0) return fail_errno();
  return socket;
}

}  // namespace klv::platform
