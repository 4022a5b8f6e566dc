/*
 * Joins consecutive TCP segments of one stream into a single large frame, which the kernel can
 * treat as one packet to be segmented. The constructor counts how many packets from the front fit
 * together, then `writeHead` builds the shared headers; payloads are only referred to. If nothing
 * can be joined, `head_` stays zero and `headersSize_` 0, so the frame is an empty offload header
 * followed by the whole first packet.
 */
#include "platform/linux/tun/coalescer.h"

#include <algorithm>

namespace klv::platform {
namespace {

/// Only packets without IP options are joined, so their TCP header begins here.
constexpr size_t tcpAt = ip4::minSize;

/// Unfragmented TCP data with no flag that asks for attention of its own.
bool isPlainData(ByteView packet, size_t headersSize) {
  // The size test comes first because it keeps the header reads after it within the packet.
  return packet.size() > headersSize && ip4::headerSize(packet.data()) == tcpAt &&
         load_be<uint16_t>(&packet[ip4::totalLength]) == packet.size() &&
         (load_be<uint16_t>(&packet[ip4::fragment]) & ~ip4::dontFragment) == 0 &&
         (packet[tcpAt + tcp::flags] & ~tcp::push) == tcp::ack;
}

/// The kernel trusts a joined packet, so a damaged one has to reach it alone.
bool isIntact(ByteView packet) {
  // A sum that includes its own checksum field comes to all ones if nothing is damaged, so its
  // complement is 0.
  const ByteView segment = packet.subspan(tcpAt);
  return Checksum().add(packet.first(tcpAt)).complement() == 0 &&
         ip4::pseudoHeader(packet.data(), segment.size()).add(segment).complement() == 0;
}

/// Whether cutting one large packet could have given `next` after `last`.
bool follows(ByteView last, ByteView next, size_t headersSize) {
  const auto same = [&](size_t from, size_t to) {
    return std::memcmp(last.data() + from, next.data() + from, to - from) == 0;
  };
  const auto id = [](ByteView packet) { return load_be<uint16_t>(&packet[ip4::id]); };
  const auto sequence = [](ByteView packet) { return load_be<uint32_t>(&packet[tcpAt + tcp::sequence]); };
  // Without "don't fragment", the IDs must count up by one, and 65535 is followed by 0.
  const bool idMatters = load_be<uint16_t>(&last[ip4::fragment]) != ip4::dontFragment;

  // Compares all header fields except those that differ between segments by nature: length, ID,
  // sequence, flags and checksums. `last` must have a bare ACK, so a push ends the run. With 1400
  // bytes of payload, sequence 1000 must be followed by 2400; the unsigned difference also holds
  // across the wrap to 0.
  return next.size() <= last.size() && isPlainData(next, headersSize) &&
         last[tcpAt + tcp::flags] == tcp::ack && same(0, ip4::totalLength) &&
         same(ip4::fragment, ip4::checksum) && same(ip4::addresses, tcpAt + tcp::sequence) &&
         same(tcpAt + tcp::acknowledgement, tcpAt + tcp::flags) &&
         same(tcpAt + tcp::window, tcpAt + tcp::checksum) && same(tcpAt + tcp::urgent, headersSize) &&
         sequence(next) - sequence(last) == last.size() - headersSize &&
         (!idMatters || id(next) == static_cast<uint16_t>(id(last) + 1));
}

}  // namespace

CoalescedFrame::CoalescedFrame(PacketBatch batch) : batch_(batch) {
  const ByteView first = batch[0];
  const size_t headersSize = tcp4HeadersSize(first);
  if (batch.count == 1 || headersSize == 0 || !isPlainData(first, headersSize) || !isIntact(first)) return;

  size_t totalSize = first.size();
  for (; count_ < std::min(batch.count, maxPackets); ++count_) {
    const ByteView last = batch[count_ - 1], next = batch[count_];
    // Only the final packet may be shorter, since segments are cut at one size. Sizes of 1440,
    // 1440 and 900 with 40 bytes of headers join into 1440 + 1400 + 860 = 3700; a fourth packet is
    // refused.
    if (last.size() != first.size() || !follows(last, next, headersSize)) break;
    // The checksum goes last because it has to read the whole packet.
    if (totalSize + next.size() - headersSize > maxPacketSize || !isIntact(next)) break;
    totalSize += next.size() - headersSize;
  }
  if (count_ == 1) return;
  // Set only once a join is certain, as `body` cuts this much off each packet. `writeHead` relies
  // on it and on the final `count_`.
  headersSize_ = headersSize;
  writeHead(totalSize);
}

void CoalescedFrame::writeHead(size_t totalSize) {
  const OffloadHeader header{.flags = OffloadHeader::needsChecksum,
                             .segmentation = OffloadHeader::tcp4Segments,
                             .headersSize = static_cast<uint16_t>(headersSize_),
                             .segmentSize = static_cast<uint16_t>(body(0).size()),
                             .checksumStart = tcpAt,
                             .checksumOffset = tcp::checksum};
  std::memcpy(head_.data(), &header, sizeof header);

  uint8_t* ip = head_.data() + sizeof header;
  std::memcpy(ip, batch_[0].data(), headersSize_);
  ip4::setTotalLength(ip, totalSize);
  // Only the last packet can carry a push, which the joined one must keep.
  ip[tcpAt + tcp::flags] = batch_[count_ - 1][tcpAt + tcp::flags];
  // Holds just the pseudo-header's sum, not complemented; `needsChecksum` leaves the rest to the
  // kernel, from `checksumStart` on.
  store_le<uint16_t>(ip + tcpAt + tcp::checksum, ip4::pseudoHeader(ip, totalSize - tcpAt).sum());
}

}  // namespace klv::platform
