// The TLS stream's frames: what is read from a stream must not depend on how it arrives.

#include <algorithm>
#include <cstdlib>

#include "core/transport/shape.h"

using namespace klv;
using namespace klv::transport;

namespace {

Result<> read(ByteView stream, size_t chunk_size, std::vector<Bytes>& payloads) {
  frame_codec::Reader reader;
  for (size_t at = 0; at < stream.size(); at += chunk_size) {
    Bytes chunk = copy_of(stream.subspan(at, std::min(chunk_size, stream.size() - at)));
    reader.feed(chunk);
    while (const auto body = KLV_TRY(reader.next())) {
      if (const auto payload = KLV_TRY(shape::decode(*body))) payloads.push_back(copy_of(*payload));
    }
  }
  return reader.finish();
}

void compare(ByteView stream, size_t chunk_size) {
  std::vector<Bytes> at_once, in_chunks;
  if (read(stream, stream.size(), at_once).has_value() != read(stream, chunk_size, in_chunks).has_value() ||
      at_once != in_chunks) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FastRandom random;
  if (size == 0) return 0;
  const size_t chunk_size = data[0] + 1;
  const ByteView input(data + 1, size - 1);
  compare(input, chunk_size);

  // The same bytes behind sound frames, where chance alone would never put them.
  Bytes stream;
  for (const uint8_t eighths : input.first(std::min<size_t>(input.size(), 8))) {
    std::array<uint8_t, frame_codec::max_frame> room{};
    append(stream, ByteView(room).first(shape::frame_in_place(room, eighths * 8, random)));
  }
  append(stream, input);
  compare(stream, chunk_size);
  return 0;
}
