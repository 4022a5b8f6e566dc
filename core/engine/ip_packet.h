#pragma once

#include <optional>

#include "core/base/bytes.h"

namespace klv::engine {

inline bool is_ipv4(ByteView packet) { return !packet.empty() && packet[0] >> 4 == 4; }

/// A UDP datagram or a TCP segment, as views into its IP packet.
struct Segment {
  enum class Protocol : uint8_t { tcp = 6, udp = 17 };

  Protocol protocol;
  /// Four bytes each, or sixteen.
  ByteView source;
  ByteView destination;
  uint16_t source_port = 0;
  uint16_t destination_port = 0;
  /// Of a fragmented datagram, what the first fragment holds.
  ByteView payload;
  /// TCP's alone.
  uint32_t sequence = 0;
  uint32_t acknowledgement = 0;
  uint8_t flags = 0;

  static constexpr uint8_t fin = 0x01, syn = 0x02, rst = 0x04, ack = 0x10;

  /// Nothing for any other protocol, a later fragment, or IPv6 with extension headers.
  static std::optional<Segment> of(ByteView packet);
};

/// The two ends of a connection to a server, and the port of the end that opened it.
Bytes connection_key(ByteView client, ByteView server, uint16_t client_port);

/// The IP packet of that datagram, with its checksums.
Bytes udp_packet(const Segment& datagram);

/// The reset that the other end of that TCP segment would send to refuse it, with its checksums.
Bytes tcp_reset(const Segment& received);

}  // namespace klv::engine
