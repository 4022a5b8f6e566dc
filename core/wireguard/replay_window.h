#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace klv::wireguard {

/// The counters seen lately, as a ring of bits (RFC 6479).
class ReplayWindow {
  static constexpr uint64_t word_bits = 64;
  static constexpr uint64_t word_count = 128;

 public:
  /// How far a counter may lie behind the greatest so far.
  static constexpr uint64_t reach = (word_count - 1) * word_bits;

  /// True once for each counter within reach. Only for messages that have proved authentic.
  [[nodiscard]] bool admit(uint64_t counter) {
    if (counter > greatest_) {
      advance_to(counter);
    } else if (greatest_ - counter > reach) {
      return false;
    }
    uint64_t& word = words_[counter / word_bits % word_count];
    const uint64_t bit = uint64_t{1} << counter % word_bits;
    const bool fresh = !(word & bit);
    word |= bit;
    return fresh;
  }

 private:
  void advance_to(uint64_t counter) {
    const uint64_t from = greatest_ / word_bits;
    const uint64_t steps = std::min(counter / word_bits - from, word_count);
    for (uint64_t step = 1; step <= steps; ++step) words_[(from + step) % word_count] = 0;
    greatest_ = counter;
  }

  std::array<uint64_t, word_count> words_{};
  uint64_t greatest_ = 0;
};

}  // namespace klv::wireguard
