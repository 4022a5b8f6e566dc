#pragma once

#include <functional>

#include "core/base/bytes.h"

namespace klv::platform {

/// IP packets, as two parallel arrays so that they cross the core's C interface as they are. Each says its
/// own IP version. They are valid only during the call that is given them.
struct PacketBatch {
  const uint8_t* const* packets = nullptr;
  const size_t* lengths = nullptr;
  size_t count = 0;

  /// Empty in place of a null pointer.
  ByteView operator[](size_t index) const {
    return packets[index] ? ByteView(packets[index], lengths[index]) : ByteView();
  }
  PacketBatch after(size_t skipped) const { return {packets + skipped, lengths + skipped, count - skipped}; }
};

using PacketSink = std::function<void(PacketBatch)>;

/// The packets that the system routes into the tunnel, and the way back.
class PacketFlow {
 public:
  virtual ~PacketFlow() = default;

  /// Hands batch after batch to `sink` on a thread of the flow's own. While it waits, the system queues.
  virtual void startReading(PacketSink sink) = 0;
  /// Cancels the outstanding read; `sink` has returned for the last time when this does.
  virtual void stopReading() = 0;

  /// May run on several threads at once.
  virtual void writePackets(PacketBatch batch) = 0;
};

}  // namespace klv::platform
