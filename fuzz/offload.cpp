/*
 * Checks that joining TCP packets and cutting them again gives back the same packets in the same
 * order, apart from their IP ids and header checksums. Arbitrary bytes, and a packet behind an
 * arbitrary offload header, are also passed through just to see that they are survived.
 */
#include <cstdlib>

#include <fuzzer/FuzzedDataProvider.h>

#include "platform/linux/tun/testing/packets.h"

using namespace klv;
using namespace klv::platform;
using namespace klv::platform::testing;

namespace {

/// A stream in which some packets have a header byte changed, with or without their checksums put right.
std::vector<Bytes> damagedStream(FuzzedDataProvider& input) {
  std::vector<Bytes> packets;
  TcpPacket next{input.ConsumeIntegral<uint32_t>(), 0, input.ConsumeIntegralInRange<size_t>(1, 1400)};
  while (input.remaining_bytes() > 0 && packets.size() < 80) {
    Bytes& packet = packets.emplace_back(next.bytes());
    // Each packet continues the stream where the last one ended, as otherwise there would be
    // nothing to join.
    next.sequence += next.payloadSize;
    const size_t offset = input.ConsumeIntegral<uint8_t>();
    // An offset past the headers leaves the packet sound, so that joinable runs remain between
    // damaged packets.
    if (offset >= TcpPacket::headersSize) continue;
    packet[offset] = input.ConsumeIntegral<uint8_t>();
    if (input.ConsumeBool()) mendChecksums(packet);
  }
  return packets;
}

/// Joining and cutting renumbers packets that may not be fragmented.
std::vector<Bytes> withoutIds(std::vector<Bytes> packets) {
  for (Bytes& packet : packets) {
    // The header checksum covers the id and changes with it, so both are blanked.
    for (const size_t field : {ip4::id, ip4::checksum}) store_le<uint16_t>(&packet[field], 0);
  }
  return packets;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Bytes bytes(data, data + size);
  segment({bytes});
  coalesce({bytes, bytes});

  FuzzedDataProvider input(data, size);
  const OffloadHeader header{.flags = input.ConsumeIntegral<uint8_t>(),
                             .segmentation = input.ConsumeBool(),
                             .segmentSize = input.ConsumeIntegral<uint8_t>(),
                             .checksumStart = input.ConsumeIntegral<uint8_t>(),
                             .checksumOffset = input.ConsumeIntegral<uint8_t>()};
  const auto packets = damagedStream(input);
  if (!packets.empty()) segment({frameOf(header, packets.back())});
  if (withoutIds(segment(coalesce(packets))) != withoutIds(packets)) std::abort();
  return 0;
}
