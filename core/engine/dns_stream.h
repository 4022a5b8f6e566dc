#pragma once

#include <map>
#include <vector>

#include "core/base/bytes.h"

namespace klv::engine {

/// One direction of a TCP connection that carries DNS, cut into its messages, each of which stands behind
/// its length in two bytes. Segments may come more than once, and out of order.
class DnsStream {
 public:
  /// A message is no longer than its length can say.
  static constexpr size_t max_message = 0xffff;
  /// Beyond this, bytes that come before those they follow are let go, for TCP to send again.
  static constexpr size_t max_early = 2 * (2 + max_message);

  /// `next` is the sequence number of the first byte.
  explicit DnsStream(uint32_t next) : next_(next) {}

  /// The messages that the segment's bytes complete, in order, without their lengths.
  std::vector<Bytes> take(uint32_t sequence, ByteView payload);

  /// No message is begun and not ended.
  bool at_boundary() const { return partial_.empty() && early_.empty(); }
  /// The sequence number of the first byte that has not come yet.
  uint32_t next() const { return next_; }

 private:
  void append_in_order(ByteView bytes, std::vector<Bytes>& messages);

  uint32_t next_;
  /// What came after the last whole message.
  Bytes partial_;
  /// By their sequence numbers.
  std::map<uint32_t, Bytes> early_;
  size_t early_size_ = 0;
};

/// Whether `a` comes before `b`, in sequence numbers that wrap.
inline bool is_before(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) < 0; }

}  // namespace klv::engine
