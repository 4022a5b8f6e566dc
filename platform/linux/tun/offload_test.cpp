#include <algorithm>
#include <random>

#include <gtest/gtest.h>

#include "platform/linux/tun/testing/packets.h"

namespace klv::platform::testing {
namespace {

/// `count` packets that follow each other.
std::vector<Bytes> streamOf(uint16_t count, uint32_t payloadSize = 1000) {
  std::vector<Bytes> packets;
  for (uint16_t id = 0; id < count; ++id)
    packets.push_back(TcpPacket{id * payloadSize, id, payloadSize}.bytes());
  return packets;
}

OffloadHeader cutInto(uint16_t size) {
  return {.segmentation = OffloadHeader::tcp4Segments, .segmentSize = size};
}

TEST(Checksum, AgreesWithThePlainSumAtEveryLengthAndAlignment) {
  Bytes noise(400), ones(maxPacketSize, 0xff);
  std::ranges::generate(noise, std::mt19937(1));
  for (size_t size = 0; size < 300; ++size) {
    const ByteView bytes = ByteView(noise).subspan(size % 9, size);
    ASSERT_EQ(std::byteswap(Checksum().add(bytes).complement()), plainChecksum(bytes)) << size;
  }
  EXPECT_EQ(std::byteswap(Checksum().add(ones).complement()), plainChecksum(ones));
}

TEST(Segmenter, CutsAsTheKernelWould) {
  const uint8_t flags = tcp::ack | tcp::push | tcp::fin | tcp::windowReduced;
  const std::vector expected{TcpPacket{0xffffff00, 0xffff, 1000, tcp::ack | tcp::windowReduced}.bytes(),
                             TcpPacket{744, 0, 1000}.bytes(),
                             TcpPacket{1744, 1, 1, tcp::ack | tcp::push | tcp::fin}.bytes()};
  EXPECT_EQ(segment({frameOf(cutInto(1000), TcpPacket{0xffffff00, 0xffff, 2001, flags}.bytes())}), expected);

  // More than one batch holds.
  EXPECT_EQ(segment({frameOf(cutInto(8), TcpPacket{0, 0, 64000}.bytes())}), streamOf(8000, 8));
}

TEST(Segmenter, FinishesAPartialChecksum) {
  const Bytes whole = TcpPacket{1, 1, 33}.bytes();
  Bytes partial = whole;
  store_le<uint16_t>(&partial[36], ip4::pseudoHeader(whole.data(), whole.size() - 20).sum());
  const OffloadHeader header{
      .flags = OffloadHeader::needsChecksum, .checksumStart = 20, .checksumOffset = 16};
  EXPECT_EQ(segment({frameOf(header, partial)}), std::vector<Bytes>{whole});
}

TEST(Segmenter, DropsMalformedFrames) {
  const Bytes packet = TcpPacket{1, 1, 10}.bytes();
  EXPECT_TRUE(segment({Bytes(9), frameOf(cutInto(0), packet), frameOf(cutInto(4), ByteView(packet).first(51)),
                       frameOf({.flags = OffloadHeader::needsChecksum, .checksumStart = 61}, packet),
                       frameOf({.segmentation = 3}, packet)})
                  .empty());
}

TEST(Coalescer, JoinsAStreamUpToTheLargestPacket) {
  auto packets = streamOf(50, 1328);
  packets.push_back(TcpPacket{50 * 1328, 50, 7, tcp::ack | tcp::push}.bytes());
  const auto frames = coalesce(packets);
  ASSERT_EQ(frames.size(), 2);
  EXPECT_EQ(frames[0].size(), sizeof(OffloadHeader) + TcpPacket::headersSize + 49 * 1328);
  EXPECT_EQ(segment(frames), packets);
  EXPECT_EQ(coalesce(streamOf(65, 10)).size(), 2);
}

TEST(Coalescer, KeepsApartWhatDiffersInAnyHeaderByteOrIsDamaged) {
  for (size_t offset = 0; offset <= TcpPacket::headersSize; ++offset) {
    auto packets = streamOf(2);
    packets[1][offset] ^= 1;
    const bool isDamage = offset / 2 == 5 || offset / 2 == 18 || offset == TcpPacket::headersSize;
    if (!isDamage) mendChecksums(packets[1]);
    const bool isUnusedId = offset / 2 == 2;
    EXPECT_EQ(coalesce(packets).size(), isUnusedId ? 1 : 2) << offset;
  }
}

TEST(Coalescer, EndsAFrameAtAPushOrAShortPacketAndPassesTheRestOn) {
  const std::vector packets{TcpPacket{0, 0, 100}.bytes(),
                            TcpPacket{100, 1, 100, tcp::ack | tcp::push}.bytes(),
                            TcpPacket{200, 2, 100}.bytes(),
                            TcpPacket{300, 3, 50}.bytes(),
                            TcpPacket{350, 4, 50}.bytes(),
                            TcpPacket{400, 5, 100}.bytes(),
                            Bytes{0x60, 0, 0, 0}};
  EXPECT_EQ(coalesce(packets).size(), 5);
  EXPECT_EQ(segment(coalesce(packets)), packets);
}

}  // namespace
}  // namespace klv::platform::testing
