#pragma once

#include "core/base/checksum.h"

// The fields that offloading touches, as offsets into their headers.

namespace klv::platform {

/// Stands before every packet on a TUN device with offloads: the kernel's virtio_net_hdr, whose own header
/// is not C++.
struct OffloadHeader {
  static constexpr uint8_t needsChecksum = 1;
  static constexpr uint8_t unsegmented = 0, tcp4Segments = 1;

  uint8_t flags = 0;
  uint8_t segmentation = unsegmented;
  uint16_t headersSize = 0;
  /// Of each segment's payload but the last.
  uint16_t segmentSize = 0;
  /// The checksum covers the packet from here on, and holds the sum of the pseudo-header so far.
  uint16_t checksumStart = 0;
  uint16_t checksumOffset = 0;
};
static_assert(sizeof(OffloadHeader) == 10);

inline constexpr size_t maxPacketSize = 65535;

namespace ip4 {
inline constexpr size_t totalLength = 2, id = 4, fragment = 6, timeToLive = 8, protocol = 9, checksum = 10,
                        addresses = 12, minSize = 20;
inline constexpr uint16_t dontFragment = 0x4000;

inline size_t headerSize(const uint8_t* header) { return (header[0] & 0x0f) * 4; }

inline void setTotalLength(uint8_t* header, size_t length) {
  store_be<uint16_t>(header + totalLength, length);
  store_le<uint16_t>(header + checksum, 0);
  store_le<uint16_t>(header + checksum, Checksum().add({header, headerSize(header)}).complement());
}

inline Checksum pseudoHeader(const uint8_t* header, size_t payloadSize) {
  return Checksum().add({header + addresses, 8}).add(header[protocol]).add(payloadSize);
}
}  // namespace ip4

namespace tcp {
inline constexpr size_t sequence = 4, acknowledgement = 8, dataOffset = 12, flags = 13, window = 14,
                        checksum = 16, urgent = 18, minSize = 20, maxSize = 60;
inline constexpr uint8_t protocolNumber = 6;
inline constexpr uint8_t fin = 0x01, push = 0x08, ack = 0x10, windowReduced = 0x80;

inline size_t headerSize(const uint8_t* header) { return (header[dataOffset] >> 4) * 4; }
}  // namespace tcp

/// The size of both headers of a TCP packet over IPv4 that holds them whole; otherwise 0.
inline size_t tcp4HeadersSize(ByteView packet) {
  if (packet.size() < ip4::minSize || packet[0] >> 4 != 4) return 0;
  const size_t ipSize = ip4::headerSize(packet.data());
  if (packet[ip4::protocol] != tcp::protocolNumber || ipSize < ip4::minSize) return 0;
  if (packet.size() < ipSize + tcp::minSize) return 0;
  const size_t tcpSize = tcp::headerSize(packet.data() + ipSize);
  return tcpSize >= tcp::minSize && ipSize + tcpSize <= packet.size() ? ipSize + tcpSize : 0;
}

}  // namespace klv::platform
