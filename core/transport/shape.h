#pragma once

#include <optional>

#include "core/crypto/fast_random.h"
#include "core/transport/frame_codec.h"

// A frame's body: the payload behind its length in two big-endian bytes, then random padding, so that the
// sizes of TLS records say little. A body without a payload is chaff.

namespace klv::transport::shape {

inline constexpr size_t header_size = 2;
/// The longest payload that a frame can carry, and where in the frame it begins.
inline constexpr size_t max_payload = frame_codec::max_body - header_size;
inline constexpr size_t payload_offset = frame_codec::header_size + header_size;

/// The body for a payload of at most 65535 bytes.
Bytes encode(ByteView payload, FastRandom& random);

/// The payload, or nothing for chaff.
Result<std::optional<ByteView>> decode(ByteView body);

/// Builds a whole frame around the payload that already stands at `payload_offset` of `room`, and gives the
/// frame's size. The payload has at most `max_payload` bytes, and `room` at least `frame_codec::max_frame`.
size_t frame_in_place(MutableByteView room, size_t payload_size, FastRandom& random);

}  // namespace klv::transport::shape
