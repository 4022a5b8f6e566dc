/*
 * Serves random bytes from a buffer of AES-256-CTR keystream. The constructor sets the cipher and
 * takes the first key from random_bytes. fill copies out of the buffer and calls refill whenever
 * it is used up, on the first call too, since used_ starts at the buffer's size. between draws on
 * the same stream.
 */
#include "core/crypto/fast_random.h"

#include <algorithm>
#include <cstdlib>
#include <random>

#include <openssl/evp.h>

#include "core/crypto/random.h"

namespace klv {
namespace {

/// What the standard distributions draw from.
struct Words {
  using result_type = uint64_t;
  static constexpr uint64_t min() { return 0; }
  static constexpr uint64_t max() { return UINT64_MAX; }

  uint64_t operator()() const {
    std::array<uint8_t, sizeof(uint64_t)> bytes;
    source.fill(bytes);
    return load_le<uint64_t>(bytes.data());
  }

  FastRandom& source;
};

}  // namespace

FastRandom::FastRandom() : context_(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free) {
  static const EVP_CIPHER* const cipher = EVP_CIPHER_fetch(nullptr, "AES-256-CTR", nullptr);
  if (!context_ || !EVP_EncryptInit_ex2(context_.get(), cipher, nullptr, nullptr, nullptr)) std::abort();
  random_bytes(key_.bytes);
}

void FastRandom::fill(MutableByteView out) {
  while (!out.empty()) {
    if (used_ == buffer_.size()) refill();
    const size_t count = std::min(out.size(), buffer_.size() - used_);
    std::memcpy(out.data(), buffer_.data() + used_, count);
    used_ += count;
    out = out.subspan(count);
  }
}

uint64_t FastRandom::between(uint64_t low, uint64_t high) {
  Words words{*this};
  return std::uniform_int_distribution(low, high)(words);
}

void FastRandom::refill() {
  // A key is used once, so the counter may start from zero each time.
  constexpr std::array<uint8_t, 16> counter{};
  // Encrypting zeros in place leaves the bare keystream.
  buffer_.fill(0);
  int written = 0;
  if (!EVP_EncryptInit_ex2(context_.get(), nullptr, key_.bytes.data(), counter.data(), nullptr) ||
      !EVP_EncryptUpdate(context_.get(), buffer_.data(), &written, buffer_.data(), buffer_.size()))
    std::abort();
  used_ = 0;
  // The first 32 bytes become the next key, which leaves 4064 for callers. used_ must be zero by
  // now, or this call would enter refill again.
  fill(key_.bytes);
}

}  // namespace klv
