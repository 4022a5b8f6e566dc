#include "platform/linux/host/flow_owners.h"

#include <algorithm>

#include <linux/inet_diag.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>

#include "platform/linux/netlink/netlink_socket.h"

namespace klv::platform {
namespace {

// The kernel's numbers of states. A UDP socket without a peer is "closed".
constexpr uint32_t timeWait = 1 << 6;
constexpr uint32_t listening = 1 << 10;

struct Sender {
  bool isUdp = false;
  SocketEnd local;
  SocketEnd remote;
};

SocketEnd endOf(uint8_t family, const uint32_t* address, uint16_t port) {
  return SocketEnd::of({reinterpret_cast<const uint8_t*>(address), family == AF_INET ? 4U : 16U},
                       ntohs(port));
}

Result<std::vector<Sender>> sendersOf(uid_t uid) {
  NetlinkSocket netlink = KLV_TRY(NetlinkSocket::open(NETLINK_SOCK_DIAG));
  std::vector<Sender> senders;
  for (const uint8_t family : {AF_INET, AF_INET6}) {
    for (const uint8_t protocol : {IPPROTO_TCP, IPPROTO_UDP}) {
      const uint32_t states = protocol == IPPROTO_TCP ? ~(timeWait | listening) : ~timeWait;
      const inet_diag_req_v2 query{
          .sdiag_family = family, .sdiag_protocol = protocol, .idiag_states = states};
      const Result<> listed =
          netlink.ask({SOCK_DIAG_BY_FAMILY, NLM_F_DUMP, query}, [&](const nlmsghdr& message) {
            const auto& header = headerOf<inet_diag_msg>(message);
            if (header.idiag_uid != uid) return;
            const inet_diag_sockid& id = header.id;
            senders.push_back({protocol == IPPROTO_UDP,
                               endOf(header.idiag_family, id.idiag_src, id.idiag_sport),
                               endOf(header.idiag_family, id.idiag_dst, id.idiag_dport)});
          });
      // A kernel may lack the module for one kind.
      if (!listed && !listed.error().is(std::errc::no_such_file_or_directory)) return fail(listed.error());
    }
  }
  return senders;
}

/// A connection's ends are its own; a datagram may also come from a socket without a peer.
bool couldHaveSent(const Sender& sender, const NewFlow& flow) {
  if (sender.isUdp != flow.isUdp || sender.local.port != flow.from.port) return false;
  if (sender.local.hasAddress() && sender.local != flow.from) return false;
  return sender.remote == flow.to || (flow.isUdp && !sender.remote.hasAddress());
}

}  // namespace

Result<std::vector<NewFlow>> flowsOf(uid_t uid, std::span<const NewFlow> flows) {
  if (uid == 0) return std::vector<NewFlow>(flows.begin(), flows.end());
  const std::vector<Sender> senders = KLV_TRY(sendersOf(uid));
  std::vector<NewFlow> own;
  for (const NewFlow& flow : flows) {
    if (std::ranges::any_of(senders, [&](const Sender& sender) { return couldHaveSent(sender, flow); }))
      own.push_back(flow);
  }
  return own;
}

}  // namespace klv::platform
