#include "core/engine/ip_packet.h"

#include <algorithm>
#include <utility>

#include "core/base/checksum.h"

namespace klv::engine {
namespace {

constexpr size_t ipv4_header = 20, ipv6_header = 40, udp_header = 8, tcp_header = 20;
constexpr uint8_t hop_limit = 64;

ByteView at_most(ByteView bytes, size_t size) { return bytes.first(std::min(bytes.size(), size)); }

/// With the whole of the IP packet's content as its payload.
std::optional<Segment> read_ip(ByteView packet) {
  if (is_ipv4(packet) && packet.size() >= ipv4_header) {
    const size_t header = (packet[0] & 0x0f) * 4;
    const ByteView whole = at_most(packet, load_be<uint16_t>(&packet[2]));
    const bool is_later_fragment = load_be<uint16_t>(&packet[6]) & 0x1fff;
    if (header < ipv4_header || header > whole.size() || is_later_fragment) return std::nullopt;
    return Segment{.protocol = Segment::Protocol{packet[9]},
                   .source = packet.subspan(12, 4),
                   .destination = packet.subspan(16, 4),
                   .payload = whole.subspan(header)};
  }
  if (packet.size() < ipv6_header || packet[0] >> 4 != 6) return std::nullopt;
  return Segment{.protocol = Segment::Protocol{packet[6]},
                 .source = packet.subspan(8, 16),
                 .destination = packet.subspan(24, 16),
                 .payload = at_most(packet.subspan(ipv6_header), load_be<uint16_t>(&packet[4]))};
}

Bytes ip_header(const Segment& datagram, size_t content_size) {
  const bool is_v4 = datagram.source.size() == 4;
  const auto protocol = std::to_underlying(datagram.protocol);
  Bytes header = is_v4 ? Bytes{0x45, 0, 0, 0, 0, 0, 0x40, 0, hop_limit, protocol, 0, 0}
                       : Bytes{0x60, 0, 0, 0, 0, 0, protocol, hop_limit};
  append(header, datagram.source);
  append(header, datagram.destination);
  if (is_v4) {
    store_be<uint16_t>(&header[2], ipv4_header + content_size);
    store_le<uint16_t>(&header[10], Checksum().add(header).complement());
  } else {
    store_be<uint16_t>(&header[4], content_size);
  }
  return header;
}

/// Of a UDP datagram or a TCP segment whose header is written but for its checksum, found at `checksum_at`.
Bytes packet_of(const Segment& segment, MutableByteView header, size_t checksum_at) {
  const size_t size = header.size() + segment.payload.size();
  Checksum checksum;
  checksum.add(segment.source).add(segment.destination).add(std::to_underlying(segment.protocol)).add(size);
  uint16_t sum = checksum.add(header).add(segment.payload).complement();
  // Zero would mean that a datagram has no checksum.
  if (segment.protocol == Segment::Protocol::udp && sum == 0) sum = 0xffff;
  store_le<uint16_t>(&header[checksum_at], sum);

  Bytes packet = ip_header(segment, size);
  append(packet, header);
  append(packet, segment.payload);
  return packet;
}

}  // namespace

std::optional<Segment> Segment::of(ByteView packet) {
  auto segment = read_ip(packet);
  if (!segment) return std::nullopt;

  ByteView content = segment->payload;
  size_t header = 0;
  if (segment->protocol == Protocol::udp && content.size() >= udp_header) {
    header = udp_header;
    content = at_most(content, load_be<uint16_t>(&content[4]));
  } else if (segment->protocol == Protocol::tcp && content.size() >= tcp_header) {
    header = (content[12] >> 4) * 4;
    segment->sequence = load_be<uint32_t>(&content[4]);
    segment->acknowledgement = load_be<uint32_t>(&content[8]);
    segment->flags = content[13];
  }
  if (header < udp_header || header > content.size()) return std::nullopt;
  segment->source_port = load_be<uint16_t>(&content[0]);
  segment->destination_port = load_be<uint16_t>(&content[2]);
  segment->payload = content.subspan(header);
  return segment;
}

Bytes connection_key(ByteView client, ByteView server, uint16_t client_port) {
  Bytes key(client.begin(), client.end());
  append(key, server);
  key.insert(key.end(), {uint8_t(client_port >> 8), uint8_t(client_port)});
  return key;
}

Bytes udp_packet(const Segment& datagram) {
  std::array<uint8_t, udp_header> header{};
  store_be<uint16_t>(&header[0], datagram.source_port);
  store_be<uint16_t>(&header[2], datagram.destination_port);
  store_be<uint16_t>(&header[4], header.size() + datagram.payload.size());
  return packet_of(datagram, header, 6);
}

Bytes tcp_reset(const Segment& received) {
  constexpr uint8_t reset_and_acknowledgement = 0x14;
  std::array<uint8_t, tcp_header> header{};
  store_be<uint16_t>(&header[0], received.destination_port);
  store_be<uint16_t>(&header[2], received.source_port);
  // The one sequence number that the other end takes a reset for: the next that it expects.
  store_be<uint32_t>(&header[4], received.acknowledgement);
  store_be<uint32_t>(&header[8], received.sequence + received.payload.size());
  header[12] = (tcp_header / 4) << 4;
  header[13] = reset_and_acknowledgement;
  return packet_of({Segment::Protocol::tcp, received.destination, received.source}, header, 16);
}

}  // namespace klv::engine
