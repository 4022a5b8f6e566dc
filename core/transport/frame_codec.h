#pragma once

#include <optional>

#include "core/base/bytes.h"
#include "core/base/result.h"

// The TLS stream after its token: frames, each a body behind its length in two big-endian bytes.

namespace klv::transport::frame_codec {

inline constexpr size_t header_size = 2;
inline constexpr size_t max_body = 2048;
inline constexpr size_t max_frame = header_size + max_body;

/// Appends one frame to `stream`.
Result<> write(Bytes& stream, ByteView body);

/// Cuts a stream into frame bodies, however it arrives. Only a frame that spans two chunks is copied.
class Reader {
 public:
  /// Gives it the stream's next bytes, once `next` has used up the last ones. The chunk is not copied.
  void feed(ByteView chunk) { chunk_ = chunk; }

  /// The next body, or nothing when more bytes are needed. All the bodies of one chunk stay valid until the
  /// next `feed`, so that they can be handled as a batch. A failure is the end of the stream.
  Result<std::optional<ByteView>> next();

  /// To be asked when the stream has ended: fails if it did so inside a frame.
  Result<> finish() const;

 private:
  void top_up(size_t size);

  ByteView chunk_;
  /// The beginning of a frame that the last chunk cut off.
  Bytes partial_;
  /// The latest frame that was put together from several chunks.
  Bytes joined_;
};

}  // namespace klv::transport::frame_codec
