#include "core/transport/shape.h"

#include <algorithm>

namespace klv::transport::shape {
namespace {

/// Keepalives, handshakes, acknowledgements and chaff all fall into one band of sizes.
constexpr size_t small_payload = 200;
constexpr size_t min_small_body = 64;
constexpr size_t max_small_body = 400;

constexpr size_t max_padding = 255;

size_t draw_body_size(size_t payload_size, FastRandom& random) {
  const size_t bare = header_size + payload_size;
  if (payload_size < small_payload) return random.between(std::max(min_small_body, bare), max_small_body);
  return std::max(bare, std::min(bare + random.between(0, max_padding), frame_codec::max_body));
}

void surround_payload(MutableByteView body, size_t payload_size, FastRandom& random) {
  store_be<uint16_t>(body.data(), payload_size);
  random.fill(body.subspan(header_size + payload_size));
}

}  // namespace

Bytes encode(ByteView payload, FastRandom& random) {
  Bytes body(draw_body_size(payload.size(), random));
  if (!payload.empty()) std::memcpy(body.data() + header_size, payload.data(), payload.size());
  surround_payload(body, payload.size(), random);
  return body;
}

Result<std::optional<ByteView>> decode(ByteView body) {
  if (body.size() < header_size) return fail("bad frame");
  const size_t size = load_be<uint16_t>(body.data());
  if (size > body.size() - header_size) return fail("bad frame");
  if (size == 0) return std::nullopt;
  return body.subspan(header_size, size);
}

size_t frame_in_place(MutableByteView room, size_t payload_size, FastRandom& random) {
  const size_t body_size = draw_body_size(payload_size, random);
  store_be<uint16_t>(room.data(), body_size);
  surround_payload(room.subspan(frame_codec::header_size, body_size), payload_size, random);
  return frame_codec::header_size + body_size;
}

}  // namespace klv::transport::shape
