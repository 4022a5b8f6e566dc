#pragma once

#include "platform/linux/tun/headers.h"

namespace klv::platform::testing {

/// The checksum word by word, as a number: the measure for the fast one.
uint16_t plainChecksum(ByteView bytes);

/// A TCP packet over IPv4 with a timestamp option. Its payload is a function of the sequence number.
struct TcpPacket {
  static constexpr size_t headersSize = 52;

  uint32_t sequence = 0;
  uint16_t id = 0;
  size_t payloadSize = 0;
  uint8_t flags = tcp::ack;

  Bytes bytes() const;
};

/// Puts right the checksums of a `TcpPacket` that was changed.
void mendChecksums(Bytes& packet);

Bytes frameOf(const OffloadHeader& header, ByteView packet);

/// What a `Segmenter` makes of the frames, and what `CoalescedFrame` makes of the packets.
std::vector<Bytes> segment(const std::vector<Bytes>& frames);
std::vector<Bytes> coalesce(const std::vector<Bytes>& packets);

}  // namespace klv::platform::testing
