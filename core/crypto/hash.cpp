#include "core/crypto/hash.h"

#include <cstdlib>
#include <memory>

#include <openssl/evp.h>

namespace klv {
namespace {

std::array<uint8_t, 32> digest(const EVP_MD* algorithm, std::initializer_list<ByteView> pieces) {
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  std::array<uint8_t, 32> out;
  bool ok = context && EVP_DigestInit_ex2(context.get(), algorithm, nullptr);
  for (ByteView piece : pieces) ok = ok && EVP_DigestUpdate(context.get(), piece.data(), piece.size());
  // Only a broken installation or exhausted memory gets here, and no caller could go on without the digest.
  if (!ok || !EVP_DigestFinal_ex(context.get(), out.data(), nullptr)) std::abort();
  return out;
}

}  // namespace

Hash Hash::of(std::initializer_list<ByteView> pieces) {
  static const EVP_MD* const algorithm = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  return {{digest(algorithm, pieces)}};
}

std::array<uint8_t, 32> blake2s(std::initializer_list<ByteView> pieces) {
  static const EVP_MD* const algorithm = EVP_MD_fetch(nullptr, "BLAKE2S-256", nullptr);
  return digest(algorithm, pieces);
}

}  // namespace klv
