#pragma once

#include "platform/linux/tun/headers.h"
#include "platform/provider/packet_flow.h"

namespace klv::platform {

/// One write to the device, made of as many packets from the front of a batch as the kernel can take for one
/// large TCP packet, or else of the first alone. Only neighbours are joined, so the order never changes, and
/// payloads stay where they are.
class CoalescedFrame {
 public:
  static constexpr size_t maxPackets = 64;

  /// `batch` is not empty, and outlives this.
  explicit CoalescedFrame(PacketBatch batch);

  size_t packetCount() const { return count_; }

  /// The frame is `head()` followed by `body(0)` to `body(packetCount() - 1)`.
  ByteView head() const { return {head_.data(), sizeof(OffloadHeader) + headersSize_}; }
  ByteView body(size_t index) const { return batch_[index].subspan(headersSize_); }

 private:
  void writeHead(size_t totalSize);

  PacketBatch batch_;
  size_t count_ = 1;
  size_t headersSize_ = 0;
  std::array<uint8_t, sizeof(OffloadHeader) + ip4::minSize + tcp::maxSize> head_{};
};

}  // namespace klv::platform
