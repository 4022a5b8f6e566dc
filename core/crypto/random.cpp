#include "core/crypto/random.h"

#include <cstdlib>

#include <sodium.h>

namespace klv {
namespace {

/// Before any thread can race for it. It also picks the fastest code for this processor.
[[gnu::constructor]] void start_sodium() {
  if (sodium_init() < 0) std::abort();
}

}  // namespace

void random_bytes(MutableByteView out) {
  if (!out.empty()) randombytes_buf(out.data(), out.size());
}

uint32_t random_below(uint32_t bound) { return randombytes_uniform(bound); }

}  // namespace klv
