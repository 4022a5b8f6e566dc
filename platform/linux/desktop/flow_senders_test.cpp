/*
 * Checks the matching of flows to senders against a fixed table of sockets, and the port probe
 * against real ones. The helpers build table entries from address texts, with a cookie that names
 * each socket in the expected results. The probe's test instead binds sockets in the kernel and
 * describes them in the same form.
 */
#include "platform/linux/desktop/flow_senders.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "core/base/unique_fd.h"

namespace klv::platform {
namespace {

/// An IPv4 address as a dual-stack socket holds it.
SocketEnd at(const std::string& address, uint16_t port) {
  return {*Ipv6::parse(address.contains(':') ? address : "::ffff:" + address), port};
}

/// Of both families where it is bound to an IPv6 address.
KernelSocket udp(uint64_t cookie, SocketEnd local, SocketEnd remote = {}, bool ipv6Only = false) {
  return {.cookie = cookie,
          .isUdp = true,
          .ipv6Only = ipv6Only,
          .isIpv6 = !local.isIpv4(),
          .local = local,
          .remote = remote};
}

KernelSocket tcp(uint64_t cookie, SocketEnd local, SocketEnd remote) {
  return {.cookie = cookie, .isIpv6 = !local.isIpv4(), .local = local, .remote = remote};
}

// Each case gives one flow and the cookie of the socket that should have sent it, or nothing where
// no socket fits.
TEST(FlowSenders, EachFlowGoesToTheSocketThatTheKernelSentItFrom) {
  // Ports are shared on purpose: 5000 by an unconnected and a connected socket, and 9000 by one
  // socket for each family.
  const std::vector<KernelSocket> sockets{
      udp(1, at("0.0.0.0", 5000)),
      udp(2, at("10.0.0.2", 5000), at("45.80.1.1", 7002)),
      tcp(3, at("10.0.0.2", 40000), at("45.80.2.2", 80)),
      tcp(4, at("::ffff:10.0.0.2", 40001), at("::ffff:45.80.3.3", 443)),
      udp(5, at("::", 6000)),
      udp(6, at("127.0.0.1", 7000)),
      udp(7, at("::", 8000), {}, true),
      udp(8, at("0.0.0.0", 9000)),
      udp(9, at("::", 9000), {}, true),
  };
  const std::vector<Ipv6> own{at("10.0.0.2", 0).address, at("192.168.1.5", 0).address,
                              at("2a0e:80:1::5", 0).address};

  struct Case {
    const char* what;
    NewFlow flow;
    std::optional<uint64_t> sender;
    /// Where it is not the sender alone.
    std::vector<uint64_t> couldHave = {};
  };
  const Case cases[]{
      {"a connected socket before one that is only bound",
       {.isUdp = true, .from = at("10.0.0.2", 5000), .to = at("45.80.1.1", 7002)},
       2,
       {1, 2}},
      {"an unconnected socket, for each of its peers",
       {.isUdp = true, .from = at("192.168.1.5", 5000), .to = at("45.80.9.9", 7002)},
       1},
      {"an unconnected socket of both families, sending IPv6",
       {.isUdp = true, .from = at("2a0e:80:1::5", 6000), .to = at("2a0e:80:9::9", 53)},
       5},
      {"another machine's flow that passes through this one",
       {.isUdp = true, .from = at("172.16.0.9", 5000), .to = at("45.80.9.9", 7002)},
       std::nullopt},
      {"a connection", {.from = at("10.0.0.2", 40000), .to = at("45.80.2.2", 80)}, 3},
      {"an IPv4 connection of a dual-stack socket",
       {.from = at("10.0.0.2", 40001), .to = at("45.80.3.3", 443)},
       4},
      {"a connection on the port of a datagram socket",
       {.from = at("10.0.0.2", 5000), .to = at("45.80.1.1", 7002)},
       std::nullopt},
      {"a connection that came in", {.from = at("45.80.2.2", 80), .to = at("10.0.0.2", 40000)}, std::nullopt},
      {"an IPv6-only socket, for IPv4",
       {.isUdp = true, .from = at("10.0.0.2", 8000), .to = at("45.80.1.1", 7002)},
       std::nullopt},
      {"an IPv4 socket beside an IPv6-only one",
       {.isUdp = true, .from = at("10.0.0.2", 9000), .to = at("45.80.1.1", 7002)},
       8},
      {"an IPv6-only socket beside an IPv4 one",
       {.isUdp = true, .from = at("2a0e:80:1::5", 9000), .to = at("2a0e:80:9::9", 53)},
       9},
      {"a socket bound to another address",
       {.isUdp = true, .from = at("10.0.0.2", 7000), .to = at("45.80.1.1", 7002)},
       std::nullopt},
  };
  for (const Case& each : cases) {
    // One flow at a time, so that a result can only belong to this case.
    const std::vector<FlowSender> senders = sendersOf({&each.flow, 1}, sockets, own);
    ASSERT_EQ(senders.size(), each.sender ? 1U : 0U) << each.what;
    if (!each.sender) continue;
    EXPECT_EQ(senders[0].socket->cookie, *each.sender) << each.what;
    EXPECT_EQ(senders[0].peer, each.flow.to) << each.what;
    std::vector<uint64_t> couldHave;
    for (const KernelSocket* socket : senders[0].couldHave) couldHave.push_back(socket->cookie);
    // The multimap promises no order that the expected lists could rely on.
    std::ranges::sort(couldHave);
    EXPECT_EQ(couldHave, each.couldHave.empty() ? std::vector{*each.sender} : each.couldHave) << each.what;
  }
}

/// Bound to every address, on a port of the kernel's choosing.
std::pair<UniqueFd, KernelSocket> bound(int family, std::optional<int> option) {
  UniqueFd held(::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  const int on = 1;
  if (option) ::setsockopt(held.get(), SOL_SOCKET, *option, &on, sizeof on);
  // The rest of the storage is zero, which means every address and port 0, so the kernel picks a
  // free port.
  sockaddr_storage address{.ss_family = static_cast<sa_family_t>(family)};
  socklen_t size = family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
  EXPECT_EQ(::bind(held.get(), reinterpret_cast<sockaddr*>(&address), size), 0);
  ::getsockname(held.get(), reinterpret_cast<sockaddr*>(&address), &size);
  // The port lies at the same offset in both address structures, so one cast reads it for either
  // family.
  const uint16_t port = ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  return {std::move(held), udp(0, at(family == AF_INET ? "0.0.0.0" : "::", port))};
}

TEST(FlowSenders, KnowAPortThatAnotherProgramCouldShare) {
  for (const int family : {AF_INET, AF_INET6}) {
    // The temporary pair keeps its socket open until the end of the whole expression. Taking the
    // description out first would close the socket and free the port before the probe, and this
    // expectation would fail.
    EXPECT_FALSE(portCanBeShared(bound(family, std::nullopt).second)) << family;
    EXPECT_TRUE(portCanBeShared(bound(family, SO_REUSEADDR).second)) << family;
    EXPECT_TRUE(portCanBeShared(bound(family, SO_REUSEPORT).second)) << family;
  }
}

}  // namespace
}  // namespace klv::platform
