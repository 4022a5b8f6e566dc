/*
 * Provides the sockets that may need more rights than the app has: a ping socket is tried here
 * first, and a listener comes from the host.
 */
#include "platform/linux/desktop/host_sockets.h"

#include <netinet/in.h>

#include "platform/host/host_call.h"

namespace klv::platform {
namespace {

template <class Asked>
Result<UniqueFd> obtain(Asked request) {
  HostReply answer = KLV_TRY(callHost(request));
  // An error in the reply ends the call before the descriptor is looked at.
  KLV_TRY(answer.reply.answerTo<Asked>());
  return std::move(answer.descriptor);
}

}  // namespace

Result<UniqueFd> HostSockets::openEcho(Ipv4 peer) {
  // Many systems let any user ping.
  UniqueFd own(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP));
  // Only a refusal to create the socket leads to the host; a failed connect is returned as it is.
  if (!own) return obtain(OpenEchoSocket{peer});
  const sockaddr_in address{.sin_family = AF_INET, .sin_addr = {htonl(peer.value)}};
  if (::connect(own.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    return fail_errno();
  return own;
}

Result<UniqueFd> HostSockets::listen(uint16_t port) { return obtain(OpenListener{port}); }

}  // namespace klv::platform
