/*
 * Computes two keyed BLAKE2s hashes through OpenSSL's EVP_MAC interface. Each public function
 * fetches its algorithm once, on first use, and describes its one setting; authenticate then runs
 * the whole computation into the caller's buffer. Any failure aborts, so a caller never sees a
 * partial result.
 */
#include "core/crypto/mac.h"

#include <cstdlib>
#include <memory>

#include <openssl/core_names.h>
#include <openssl/evp.h>

namespace klv {
namespace {

void authenticate(EVP_MAC* algorithm, OSSL_PARAM setting, ByteView key,
                  std::initializer_list<ByteView> pieces, MutableByteView out) {
  if (!algorithm) std::abort();
  const std::unique_ptr<EVP_MAC_CTX, decltype(&EVP_MAC_CTX_free)> context(EVP_MAC_CTX_new(algorithm),
                                                                          EVP_MAC_CTX_free);
  // OpenSSL reads the array up to the end marker. The setting only points at its value, which
  // therefore has to live in the caller until this returns.
  const OSSL_PARAM settings[] = {setting, OSSL_PARAM_construct_end()};
  bool ok = context && EVP_MAC_init(context.get(), key.data(), key.size(), settings);
  for (ByteView piece : pieces) ok = ok && EVP_MAC_update(context.get(), piece.data(), piece.size());
  size_t written = 0;
  if (!ok || !EVP_MAC_final(context.get(), out.data(), &written, out.size())) std::abort();
}

}  // namespace

Mac keyed_blake2s(ByteView key, std::initializer_list<ByteView> pieces) {
  static EVP_MAC* const algorithm = EVP_MAC_fetch(nullptr, "BLAKE2SMAC", nullptr);
  Mac out;
  // Asks for a 16-byte result in place of the algorithm's default of 32.
  size_t size = out.size();
  authenticate(algorithm, OSSL_PARAM_construct_size_t(OSSL_MAC_PARAM_SIZE, &size), key, pieces, out);
  return out;
}

Secret<32> hmac_blake2s(ByteView key, std::initializer_list<ByteView> pieces) {
  static EVP_MAC* const algorithm = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
  Secret<32> out;
  char digest[] = "BLAKE2S-256";
  authenticate(algorithm, OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0), key, pieces,
               out.bytes);
  return out;
}

}  // namespace klv
