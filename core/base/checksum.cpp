#include "core/base/checksum.h"

namespace klv {

Checksum& Checksum::add(ByteView bytes) {
  // Vector lanes have no carry flag. Each lane sums whole words, wrapping, and their upper halves apart;
  // the sum of the lower halves is the difference.
  using Lanes = uint64_t __attribute__((vector_size(64)));
  Lanes whole{}, upper{};
  for (; bytes.size() >= sizeof(Lanes); bytes = bytes.subspan(sizeof(Lanes))) {
    Lanes words;
    std::memcpy(&words, bytes.data(), sizeof words);
    whole += words;
    upper += words >> 32;
  }
  const Lanes halves = upper + (whole - (upper << 32));
  uint64_t sum = sum_;
  for (size_t lane = 0; lane < sizeof(Lanes) / sizeof(uint64_t); ++lane) sum += halves[lane];

  for (; bytes.size() >= 4; bytes = bytes.subspan(4)) sum += load_le<uint32_t>(bytes.data());
  for (size_t index = 0; index < bytes.size(); ++index) sum += bytes[index] << index % 2 * 8;
  sum_ = sum;
  return *this;
}

}  // namespace klv
