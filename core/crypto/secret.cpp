/*
 * Wipes and compares bytes with libsodium, which is not called for empty views.
 */
#include "core/crypto/secret.h"

#include <sodium.h>

namespace klv {

void wipe(MutableByteView bytes) {
  if (!bytes.empty()) sodium_memzero(bytes.data(), bytes.size());
}

bool equal_in_constant_time(ByteView a, ByteView b) {
  // Sizes are compared first, so a difference in length does show in the time.
  return a.size() == b.size() && (a.empty() || sodium_memcmp(a.data(), b.data(), a.size()) == 0);
}

}  // namespace klv
