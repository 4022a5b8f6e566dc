#pragma once

#include "platform/linux/tun/headers.h"
#include "platform/provider/packet_flow.h"

namespace klv::platform {

/// Finishes what the kernel left to the device: it cuts large TCP packets to size and fills in checksums,
/// and gathers the results into batches. It allocates only when it is made.
class Segmenter {
 public:
  static constexpr size_t maxBatch = 128;

  explicit Segmenter(PacketSink sink) : sink_(std::move(sink)), storage_(2 * maxPacketSize) {}

  /// Takes one read of the device, from its `OffloadHeader` on. A malformed one is dropped. The sink is
  /// called only when the batch is full.
  void add(ByteView frame);
  void flush();

  size_t bytesHeld() const { return used_; }

 private:
  void addWhole(const OffloadHeader& header, ByteView packet);
  void addSegments(ByteView packet, size_t segmentSize);
  uint8_t* reserve(size_t size);

  PacketSink sink_;
  Bytes storage_;
  size_t used_ = 0;
  std::array<const uint8_t*, maxBatch> packets_;
  std::array<size_t, maxBatch> lengths_;
  size_t count_ = 0;
};

}  // namespace klv::platform
