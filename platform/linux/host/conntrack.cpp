/*
 * Reads the kernel's connection tracking table over netlink. listUdpFlows and listNewFlows dump
 * the table as it stands, through a socket opened for the call, while NewFlowEvents keeps one
 * subscribed and take collects what has arrived. The helpers decode nested attributes, and a
 * number that is missing reads as 0.
 */
#include "platform/linux/host/conntrack.h"

#include <linux/netfilter/nfnetlink.h>
#include <linux/netfilter/nfnetlink_conntrack.h>
#include <netinet/in.h>

#include "platform/linux/netlink/netlink_socket.h"

namespace klv::platform {
namespace {

// Bounds the memory that a dump takes. Entries beyond it are still read from the socket, but
// dropped.
constexpr size_t maxFlows = 32768;

template <std::unsigned_integral T>
T numberIn(ByteView attribute) {
  // Conntrack sends its numbers in network order. The size check also covers an absent attribute,
  // which is empty.
  return attribute.size() == sizeof(T) ? load_be<T>(attribute.data()) : 0;
}

/// Who sends in one direction of a flow.
SocketEnd senderIn(Attributes tuple) {
  const Attributes ip = tuple.nested(CTA_TUPLE_IP);
  return SocketEnd::of(ip[CTA_IP_V4_SRC].empty() ? ip[CTA_IP_V6_SRC] : ip[CTA_IP_V4_SRC],
                       numberIn<uint16_t>(tuple.nested(CTA_TUPLE_PROTO)[CTA_PROTO_SRC_PORT]));
}

/// Whom it is sent to, as the sender addressed it.
SocketEnd receiverIn(Attributes tuple) {
  const Attributes ip = tuple.nested(CTA_TUPLE_IP);
  return SocketEnd::of(ip[CTA_IP_V4_DST].empty() ? ip[CTA_IP_V6_DST] : ip[CTA_IP_V4_DST],
                       numberIn<uint16_t>(tuple.nested(CTA_TUPLE_PROTO)[CTA_PROTO_DST_PORT]));
}

// The kernel counts whole IP packets, so the IP header of 20 or 40 bytes and the UDP header of 8
// are taken off per packet. Over IPv4, 10 packets with 1500 bytes leave 1500 - 280 = 1220. The
// maximum keeps the unsigned result from wrapping when the bytes are fewer than the headers.
uint64_t payloadIn(Attributes counters, const SocketEnd& sender) {
  const uint64_t headers =
      numberIn<uint64_t>(counters[CTA_COUNTERS_PACKETS]) * (sender.isIpv4() ? 20 + 8 : 40 + 8);
  return std::max(numberIn<uint64_t>(counters[CTA_COUNTERS_BYTES]), headers) - headers;
}

uint8_t protocolOf(Attributes entry) {
  return numberIn<uint8_t>(entry.nested(CTA_TUPLE_ORIG).nested(CTA_TUPLE_PROTO)[CTA_PROTO_NUM]);
}

/// Nothing for a protocol other than TCP and UDP.
std::optional<NewFlow> newFlowIn(const nlmsghdr& message) {
  const auto entry = Attributes::after<nfgenmsg>(message);
  const uint8_t protocol = protocolOf(entry);
  if (protocol != IPPROTO_TCP && protocol != IPPROTO_UDP) return std::nullopt;
  const Attributes first = entry.nested(CTA_TUPLE_ORIG);
  return NewFlow{.isUdp = protocol == IPPROTO_UDP, .from = senderIn(first), .to = receiverIn(first)};
}

UdpFlow flowIn(Attributes entry) {
  const SocketEnd first = senderIn(entry.nested(CTA_TUPLE_ORIG));
  const SocketEnd second = senderIn(entry.nested(CTA_TUPLE_REPLY));
  return {numberIn<uint32_t>(entry[CTA_ID]), first, second, payloadIn(entry.nested(CTA_COUNTERS_ORIG), first),
          payloadIn(entry.nested(CTA_COUNTERS_REPLY), second)};
}

}  // namespace

Result<std::vector<UdpFlow>> listUdpFlows() {
  NetlinkSocket netlink = KLV_TRY(NetlinkSocket::open(NETLINK_NETFILTER));
  // A netfilter message type has the subsystem in its high byte and the command in its low one.
  // AF_UNSPEC asks for IPv4 and IPv6 together.
  const NetlinkRequest dump(NFNL_SUBSYS_CTNETLINK << 8 | IPCTNL_MSG_CT_GET, NLM_F_DUMP, nfgenmsg{AF_UNSPEC});
  std::vector<UdpFlow> flows;
  KLV_TRY(netlink.ask(dump, [&](const nlmsghdr& message) {
    const auto entry = Attributes::after<nfgenmsg>(message);
    if (protocolOf(entry) == IPPROTO_UDP && flows.size() < maxFlows) flows.push_back(flowIn(entry));
  }));
  return flows;
}

Result<std::vector<NewFlow>> listNewFlows() {
  NetlinkSocket netlink = KLV_TRY(NetlinkSocket::open(NETLINK_NETFILTER));
  const NetlinkRequest dump(NFNL_SUBSYS_CTNETLINK << 8 | IPCTNL_MSG_CT_GET, NLM_F_DUMP, nfgenmsg{AF_UNSPEC});
  std::vector<NewFlow> flows;
  KLV_TRY(netlink.ask(dump, [&](const nlmsghdr& message) {
    // Entries of other protocols yield nothing and do not count towards the limit.
    if (auto flow = newFlowIn(message); flow && flows.size() < maxFlows) flows.push_back(*flow);
  }));
  return flows;
}

Result<NewFlowEvents> NewFlowEvents::open() {
  // Groups are numbered from 1 but joined by bit mask, so group n is bit n - 1.
  return NewFlowEvents(KLV_TRY(NetlinkSocket::open(NETLINK_NETFILTER, 1U << (NFNLGRP_CONNTRACK_NEW - 1))));
}

// Adds to `flows` and leaves what is already there, so a caller may collect over several calls.
Result<> NewFlowEvents::take(std::vector<NewFlow>& flows) {
  return netlink_.drain([&](const nlmsghdr& message) {
    if (auto flow = newFlowIn(message)) flows.push_back(*flow);
  });
}

}  // namespace klv::platform
