#include "platform/linux/tun/testing/packets.h"

#include "platform/linux/tun/coalescer.h"
#include "platform/linux/tun/segmenter.h"

namespace klv::platform::testing {

uint16_t plainChecksum(ByteView bytes) {
  uint32_t sum = 0;
  for (size_t index = 0; index < bytes.size(); ++index) {
    sum += index % 2 == 0 ? bytes[index] << 8 : bytes[index];
    sum = (sum & 0xffff) + (sum >> 16);
  }
  return ~sum;
}

Bytes TcpPacket::bytes() const {
  Bytes packet{0x45, 0, 0, 0, 0, 0, 0x40, 0, 64, 6, 0, 0, 10, 7, 0, 2, 203, 0, 113, 9};
  append(packet, Bytes{0xc0, 1, 1, 0xbb, 0, 0, 0, 0, 1, 2, 3, 4, 0x80, flags, 0x20, 0, 0, 0, 0, 0});
  append(packet, Bytes{1, 1, 8, 10, 0, 0, 0, 5, 0, 0, 0, 6});
  for (uint32_t index = 0; index < payloadSize; ++index) packet.push_back((sequence + index) % 251);
  store_be<uint16_t>(&packet[2], packet.size());
  store_be<uint16_t>(&packet[4], id);
  store_be<uint32_t>(&packet[24], sequence);
  mendChecksums(packet);
  return packet;
}

void mendChecksums(Bytes& packet) {
  store_be<uint16_t>(&packet[10], 0);
  store_be<uint16_t>(&packet[10], plainChecksum(ByteView(packet).first(20)));

  store_be<uint16_t>(&packet[36], 0);
  Bytes covered{0, packet[9], 0, 0};
  store_be<uint16_t>(&covered[2], packet.size() - 20);
  append(covered, ByteView(packet).subspan(12));
  store_be<uint16_t>(&packet[36], plainChecksum(covered));
}

Bytes frameOf(const OffloadHeader& header, ByteView packet) {
  Bytes frame = copy_of({reinterpret_cast<const uint8_t*>(&header), sizeof header});
  append(frame, packet);
  return frame;
}

std::vector<Bytes> segment(const std::vector<Bytes>& frames) {
  std::vector<Bytes> packets;
  Segmenter segmenter([&](PacketBatch batch) {
    for (size_t index = 0; index < batch.count; ++index) packets.push_back(copy_of(batch[index]));
  });
  for (const Bytes& frame : frames) segmenter.add(frame);
  segmenter.flush();
  return packets;
}

std::vector<Bytes> coalesce(const std::vector<Bytes>& packets) {
  std::vector<const uint8_t*> pointers;
  std::vector<size_t> lengths;
  for (const Bytes& packet : packets) {
    pointers.push_back(packet.data());
    lengths.push_back(packet.size());
  }
  std::vector<Bytes> frames;
  for (PacketBatch batch{pointers.data(), lengths.data(), packets.size()}; batch.count > 0;) {
    const CoalescedFrame frame(batch);
    frames.push_back(copy_of(frame.head()));
    for (size_t index = 0; index < frame.packetCount(); ++index) append(frames.back(), frame.body(index));
    batch = batch.after(frame.packetCount());
  }
  return frames;
}

}  // namespace klv::platform::testing
