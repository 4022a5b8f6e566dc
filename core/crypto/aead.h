#pragma once

#include <memory>

#include "core/crypto/secret.h"

struct evp_cipher_ctx_st;

// ChaCha20-Poly1305. A sealed `box` is the text followed by its tag, and is worked on in place. The caller
// never uses a nonce twice with one key, and discards a box that did not open.

namespace klv {

inline constexpr size_t aead_tag_size = 16;

/// Keyed once for many boxes, whose nonces are counters. It allocates nothing for them, and is for one thread
/// at a time.
class Aead {
 public:
  explicit Aead(const Secret<32>& key);

  void seal(uint64_t counter, MutableByteView box, ByteView associated = {});
  [[nodiscard]] bool open(uint64_t counter, MutableByteView box, ByteView associated = {});

 private:
  enum Direction { opening = 0, sealing = 1 };
  bool run(Direction direction, uint64_t counter, MutableByteView text, ByteView associated);

  std::unique_ptr<evp_cipher_ctx_st, void (*)(evp_cipher_ctx_st*)> context_;
};

/// XChaCha20-Poly1305, whose nonce is long enough to be drawn at random.
namespace xaead {

using Nonce = std::array<uint8_t, 24>;

void seal(std::span<const uint8_t, 32> key, const Nonce& nonce, MutableByteView box, ByteView associated);
[[nodiscard]] bool open(std::span<const uint8_t, 32> key, const Nonce& nonce, MutableByteView box,
                        ByteView associated);

}  // namespace xaead
}  // namespace klv
