#pragma once

#include <memory>

#include "core/base/bytes.h"
#include "core/crypto/secret.h"

struct evp_cipher_ctx_st;

namespace klv {

/// Random bytes for every packet, without a system call: an AES-256-CTR stream that the kernel seeded, and
/// whose key is replaced with each refill. AES has instructions of its own, which make this several times
/// faster than a stream cipher in software, and padding is much of what a busy tunnel sends. For padding and
/// junk, which stay in its buffer after use; keys come from `random_bytes`. One belongs to one thread at a
/// time.
class FastRandom {
 public:
  FastRandom();
  FastRandom(const FastRandom&) = delete;
  FastRandom& operator=(const FastRandom&) = delete;

  void fill(MutableByteView out);

  /// Uniform from `low` to `high`, both included.
  uint64_t between(uint64_t low, uint64_t high);

 private:
  void refill();

  Secret<32> key_;
  std::unique_ptr<evp_cipher_ctx_st, void (*)(evp_cipher_ctx_st*)> context_;
  std::array<uint8_t, 4096> buffer_;
  size_t used_ = buffer_.size();
};

}  // namespace klv
