/*
 * Checks over loopback that batched sending keeps datagram order and boundaries, that equal
 * datagrams travel together, and that one refused datagram does not stop its neighbours.
 */
#include "core/base/testing/results.h"
#include "core/crypto/fast_random.h"
#include "core/transport/testing/udp_peer.h"

namespace klv::transport {
namespace {

using namespace klv::testing;

/// Runs longer than the kernel takes at once, a short tail, a growing size, empty datagrams, and more
/// messages than one system call holds.
std::vector<Bytes> awkward_batch() {
  // 50 datagrams of 1400 bytes make 70,000, over the 65,507 a run may hold. The first run
  // therefore ends after 46, and the other 4 take the 90-byte one as their short tail.
  const std::pair<size_t, size_t> runs[] = {{50, 1400}, {1, 90}, {2, 1400}, {1, 1401}, {2, 0}, {600, 20}};
  FastRandom random;
  std::vector<Bytes> datagrams;
  for (const auto& [count, size] : runs) {
    for (size_t i = 0; i < count; ++i) random.fill(datagrams.emplace_back(size));
  }
  // Each is larger than the one before, so none can join its predecessor's run. Sizes 2 to 70
  // alone need 69 messages, and one call holds 64.
  for (size_t size = 1; size <= 70; ++size) random.fill(datagrams.emplace_back(size));
  return datagrams;
}

TEST(UdpSocket, KeepsOrderAndBoundsWhetherOrNotTheKernelSegments) {
  for (const int without_checksums : {0, 1}) {
    UdpPeer sender, receiver;
    // The kernel refuses to segment for such a socket.
    ASSERT_EQ(::setsockopt(sender.socket().fd(), SOL_SOCKET, SO_NO_CHECK, &without_checksums, sizeof(int)),
              0);
    const std::vector<Bytes> sent = awkward_batch();
    sender.send(sent, receiver.address());
    EXPECT_EQ(receiver.receive(sent.size()), sent);
    EXPECT_EQ(receiver.sender(), sender.address());
  }
}

TEST(UdpSocket, ARunTravelsAsOne) {
  UdpPeer sender, receiver;
  // 56,000 bytes in 40 pieces stay within both limits of a run.
  sender.send(std::vector(40, Bytes(1400)), receiver.address());
  ReceiveBatch one_slot(1);
  std::span<const ReceiveBatch::Datagram> received;
  while (received.empty()) received = must(one_slot.receive(receiver.socket()));
  EXPECT_EQ(received.size(), 40u);
}

TEST(UdpSocket, ARefusedDatagramIsReportedAndTheRestStillGo) {
  UdpPeer sender, receiver;
  // The send below names no destination, so it needs a connected peer.
  must(sender.socket().connect(receiver.address()));
  // No UDP datagram over IPv4 can carry 70,000 bytes, so the system refuses the middle one.
  const Bytes first{1}, too_long(70'000), last{2};
  const auto sent = sender.socket().send(std::vector<ByteView>{first, too_long, last});
  EXPECT_TRUE(!sent && sent.error().is(std::errc::message_size));
  EXPECT_EQ(receiver.receive(2), (std::vector{first, last}));
}

}  // namespace
}  // namespace klv::transport
