/*
 * Lists the kernel's TCP and UDP sockets over netlink. listSockets and listSenders merely choose
 * the states and whether to fetch byte counts; list then asks once per family and protocol through
 * one netlink socket, and socketOf turns a reply into a KernelSocket. An error other than a
 * missing module discards the whole list.
 */
#include "platform/linux/desktop/sock_diag.h"

#include <linux/inet_diag.h>
#include <linux/sock_diag.h>
#include <linux/tcp.h>
#include <netinet/in.h>

#include "platform/linux/netlink/netlink_socket.h"

namespace klv::platform {
namespace {

// The kernel's numbers. UDP borrows them: a socket without a peer is "closed".
constexpr uint32_t timeWait = 1 << 6;
constexpr uint32_t closed = 1 << 7;
constexpr uint32_t listening = 1 << 10;

// The address is in network order within four words, of which IPv4 uses just the first, hence the
// length of 4 or 16 bytes.
SocketEnd endOf(uint8_t family, const uint32_t* address, uint16_t port) {
  return SocketEnd::of({reinterpret_cast<const uint8_t*>(address), family == AF_INET ? 4U : 16U},
                       ntohs(port));
}

ByteCounts countsOf(ByteView attribute) {
  tcp_info info{};
  // The kernel's tcp_info may be shorter or longer than the one compiled in. Copying the smaller
  // size leaves missing fields at zero, and an absent attribute gives zero counts.
  std::copy_n(attribute.data(), std::min(attribute.size(), sizeof info), reinterpret_cast<uint8_t*>(&info));
  // Bytes sent include those sent again: 1500 sent with 300 retransmitted make 1200.
  return {.in = info.tcpi_bytes_received, .out = info.tcpi_bytes_sent - info.tcpi_bytes_retrans};
}

KernelSocket socketOf(const nlmsghdr& message, uint8_t protocol) {
  const auto& header = headerOf<inet_diag_msg>(message);
  const inet_diag_sockid& id = header.id;
  const Attributes attributes = Attributes::after<inet_diag_msg>(message);
  const ByteView ipv6Only = attributes[INET_DIAG_SKV6ONLY];
  // The cookie arrives as two halves, low word first: 5 and 1 make 4294967301. `destination` is
  // left out and so starts as `remote`.
  return {.cookie = uint64_t{id.idiag_cookie[1]} << 32 | id.idiag_cookie[0],
          .inode = header.idiag_inode,
          .uid = header.idiag_uid,
          .isUdp = protocol == IPPROTO_UDP,
          .ipv6Only = !ipv6Only.empty() && ipv6Only[0] != 0,
          .isIpv6 = header.idiag_family == AF_INET6,
          .local = endOf(header.idiag_family, id.idiag_src, id.idiag_sport),
          .remote = endOf(header.idiag_family, id.idiag_dst, id.idiag_dport),
          .boundInterface = id.idiag_if,
          .bytes = countsOf(attributes[INET_DIAG_INFO])};
}

/// In the states that are given for each protocol, and with `counts` the bytes that TCP has carried.
Result<std::vector<KernelSocket>> list(uint32_t tcpStates, uint32_t udpStates, bool counts) {
  NetlinkSocket netlink = KLV_TRY(NetlinkSocket::open(NETLINK_SOCK_DIAG));
  std::vector<KernelSocket> sockets;
  for (const uint8_t family : {AF_INET, AF_INET6}) {
    for (const uint8_t protocol : {IPPROTO_TCP, IPPROTO_UDP}) {
      // Bit n - 1 of idiag_ext requests attribute n, hence the shift by one less than
      // INET_DIAG_INFO.
      const inet_diag_req_v2 query{.sdiag_family = family,
                                   .sdiag_protocol = protocol,
                                   .idiag_ext = static_cast<uint8_t>(counts ? 1 << (INET_DIAG_INFO - 1) : 0),
                                   .idiag_states = protocol == IPPROTO_TCP ? tcpStates : udpStates};
      const Result<> listed =
          netlink.ask({SOCK_DIAG_BY_FAMILY, NLM_F_DUMP, query}, [&](const nlmsghdr& message) {
            // Inode 0 marks a socket that no process holds any more.
            if (headerOf<inet_diag_msg>(message).idiag_inode != 0)
              sockets.push_back(socketOf(message, protocol));
          });
      // A kernel may lack the module for one kind.
      if (!listed && !listed.error().is(std::errc::no_such_file_or_directory)) return fail(listed.error());
    }
  }
  return sockets;
}

}  // namespace

Result<std::vector<KernelSocket>> listSockets(SocketTable::Detail detail) {
  const bool all = detail == SocketTable::Detail::traffic;
  // A mask has one bit per state, so the complement asks for all states but those named.
  const uint32_t states = all ? ~timeWait : ~(timeWait | closed | listening);
  return list(states, states, all);
}

// UDP keeps the "closed" state here, because an unconnected socket can still send.
Result<std::vector<KernelSocket>> listSenders() { return list(~(timeWait | listening), ~timeWait, false); }

}  // namespace klv::platform
