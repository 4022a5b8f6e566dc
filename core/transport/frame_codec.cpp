#include "core/transport/frame_codec.h"

#include <algorithm>

namespace klv::transport::frame_codec {
namespace {

Result<> check_size(size_t body_size) {
  if (body_size > max_body) return fail("frame of {} bytes is too long", body_size);
  return {};
}

/// How many bytes the frame that `begun` begins must have, as far as can be told yet.
Result<size_t> size_needed(ByteView begun) {
  if (begun.size() < header_size) return header_size;
  const size_t body_size = load_be<uint16_t>(begun.data());
  KLV_TRY(check_size(body_size));
  return header_size + body_size;
}

}  // namespace

Result<> write(Bytes& stream, ByteView body) {
  KLV_TRY(check_size(body.size()));
  std::array<uint8_t, header_size> header;
  store_be<uint16_t>(header.data(), body.size());
  append(stream, header);
  append(stream, body);
  return {};
}

Result<std::optional<ByteView>> Reader::next() {
  if (partial_.empty()) {
    const size_t size = KLV_TRY(size_needed(chunk_));
    if (size <= chunk_.size()) {
      return std::exchange(chunk_, chunk_.subspan(size)).first(size).subspan(header_size);
    }
  }
  top_up(header_size);
  const size_t size = KLV_TRY(size_needed(partial_));
  top_up(size);
  if (partial_.size() < size) return std::nullopt;
  joined_.swap(partial_);
  partial_.clear();
  return ByteView(joined_).subspan(header_size);
}

Result<> Reader::finish() const {
  if (!partial_.empty()) return fail("the stream ended inside a frame");
  return {};
}

void Reader::top_up(size_t size) {
  if (partial_.size() >= size || chunk_.empty()) return;
  const size_t count = std::min(size - partial_.size(), chunk_.size());
  partial_.reserve(max_frame);
  append(partial_, chunk_.first(count));
  chunk_ = chunk_.subspan(count);
}

}  // namespace klv::transport::frame_codec
