#include "platform/linux/tun/segmenter.h"

#include <algorithm>
#include <utility>

namespace klv::platform {

void Segmenter::add(ByteView frame) {
  OffloadHeader header;
  if (frame.size() <= sizeof header || frame.size() > sizeof header + maxPacketSize) return;
  std::memcpy(&header, frame.data(), sizeof header);
  const ByteView packet = frame.subspan(sizeof header);

  if (header.segmentation == OffloadHeader::unsegmented) addWhole(header, packet);
  if (header.segmentation == OffloadHeader::tcp4Segments) addSegments(packet, header.segmentSize);
}

void Segmenter::flush() {
  used_ = 0;
  if (count_ > 0) sink_({packets_.data(), lengths_.data(), std::exchange(count_, 0)});
}

void Segmenter::addWhole(const OffloadHeader& header, ByteView packet) {
  const bool needsChecksum = header.flags & OffloadHeader::needsChecksum;
  const size_t field = header.checksumStart + header.checksumOffset;
  if (needsChecksum && field + sizeof(uint16_t) > packet.size()) return;

  uint8_t* copy = reserve(packet.size());
  std::memcpy(copy, packet.data(), packet.size());
  if (!needsChecksum) return;
  // To UDP a zero means "none", so it is written in its other form.
  const uint16_t checksum = Checksum().add(packet.subspan(header.checksumStart)).complement();
  store_le<uint16_t>(copy + field, checksum != 0 ? checksum : 0xffff);
}

void Segmenter::addSegments(ByteView packet, size_t segmentSize) {
  const size_t headersSize = tcp4HeadersSize(packet);
  if (headersSize == 0 || segmentSize == 0) return;
  const size_t ipSize = ip4::headerSize(packet.data());
  const ByteView payload = packet.subspan(headersSize);
  const uint32_t firstSequence = load_be<uint32_t>(&packet[ipSize + tcp::sequence]);
  uint16_t id = load_be<uint16_t>(&packet[ip4::id]);

  for (size_t offset = 0; offset < payload.size(); offset += segmentSize) {
    const ByteView piece = payload.subspan(offset, std::min(segmentSize, payload.size() - offset));
    const size_t size = headersSize + piece.size();
    uint8_t* ip = reserve(size);
    std::memcpy(ip, packet.data(), headersSize);
    std::memcpy(ip + headersSize, piece.data(), piece.size());
    store_be<uint16_t>(ip + ip4::id, id++);
    ip4::setTotalLength(ip, size);

    uint8_t* segment = ip + ipSize;
    store_be<uint32_t>(segment + tcp::sequence, firstSequence + offset);
    if (offset > 0) segment[tcp::flags] &= ~tcp::windowReduced;
    if (offset + piece.size() < payload.size()) segment[tcp::flags] &= ~(tcp::fin | tcp::push);
    store_le<uint16_t>(segment + tcp::checksum, 0);
    Checksum checksum = ip4::pseudoHeader(ip, size - ipSize);
    store_le<uint16_t>(segment + tcp::checksum, checksum.add({segment, size - ipSize}).complement());
  }
}

uint8_t* Segmenter::reserve(size_t size) {
  if (count_ == maxBatch || used_ + size > storage_.size()) flush();
  uint8_t* room = storage_.data() + std::exchange(used_, used_ + size);
  packets_[count_] = room;
  lengths_[count_++] = size;
  return room;
}

}  // namespace klv::platform
