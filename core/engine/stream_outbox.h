#pragma once

#include <mutex>

#include "core/engine/host.h"

namespace klv::engine {

/// The bytes of the latest stream, on their way from the senders to the thread that writes them.
class StreamOutbox {
 public:
  /// Beyond this, frames are dropped, and the TCP connections inside the tunnel slow down.
  static constexpr size_t capacity = 2 << 20;

  /// As a `StreamSink`.
  void put(StreamId stream, std::optional<ByteView> bytes) {
    const std::lock_guard lock(mutex_);
    if (stream < stream_) return;
    if (std::exchange(stream_, stream) != stream) waiting_.clear();
    has_ended_ = !bytes;
    if (bytes && waiting_.size() + bytes->size() <= capacity) append(waiting_, *bytes);
  }

  /// Replaces `bytes` with what waits for that stream.
  void take(StreamId stream, Bytes& bytes) {
    const std::lock_guard lock(mutex_);
    bytes.clear();
    if (stream == stream_) bytes.swap(waiting_);
  }

  bool has_ended(StreamId stream) {
    const std::lock_guard lock(mutex_);
    return stream == stream_ && has_ended_;
  }

 private:
  std::mutex mutex_;
  StreamId stream_ = 0;
  Bytes waiting_;
  bool has_ended_ = false;
};

}  // namespace klv::engine
