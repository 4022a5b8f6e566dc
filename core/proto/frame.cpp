/*
 * Joins byte strings into one buffer and cuts them apart again. Reading goes over the bytes twice:
 * count_parts proves that each declared length fits, and only then does unframe allocate its list
 * and cut the views without checking again.
 */
#include "core/proto/frame.h"

namespace klv::proto {
namespace {

constexpr size_t length_size = sizeof(uint32_t);

/// Checks the whole frame without allocating, since a stranger chooses how many parts it has.
Result<size_t> count_parts(ByteView bytes) {
  // Empty input is a valid frame of no parts.
  size_t count = 0;
  for (; !bytes.empty(); ++count) {
    if (bytes.size() < length_size) return fail("truncated length");
    const size_t length = load_le<uint32_t>(bytes.data());
    // The check above guarantees four bytes, so this subtraction cannot wrap. Adding `length` to
    // `length_size` could, where size_t has 32 bits.
    if (bytes.size() - length_size < length) return fail("truncated item");
    bytes = bytes.subspan(length_size + length);
  }
  return count;
}

}  // namespace

Bytes frame(std::span<const ByteView> parts) {
  size_t total = 0;
  for (const ByteView part : parts) total += length_size + part.size();

  Bytes out(total);
  uint8_t* next = out.data();
  for (const ByteView part : parts) {
    store_le<uint32_t>(next, part.size());
    next = std::copy(part.begin(), part.end(), next + length_size);
  }
  return out;
}

Result<std::vector<ByteView>> unframe(ByteView bytes) {
  std::vector<ByteView> parts(KLV_TRY(count_parts(bytes)));
  for (ByteView& part : parts) {
    part = bytes.subspan(length_size, load_le<uint32_t>(bytes.data()));
    bytes = bytes.subspan(length_size + part.size());
  }
  return parts;
}

Result<std::vector<ByteView>> unframe_counted(ByteView bytes, size_t least, size_t most,
                                              std::string_view needs) {
  // Counting first refuses a wrong number of parts before any list is allocated.
  const auto count = count_parts(bytes);
  if (!count) return fail("bad framing");
  if (*count < least || *count > most) return fail("{}", needs);
  return unframe(bytes);
}

}  // namespace klv::proto
