#include "platform/host/version.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include "core/base/encoding.h"

namespace klv::platform {

// A piece at a time: the app does this as it starts, and megabytes of fresh memory would hold up its window.
Result<std::string> extensionVersion(const fs::path& executable) {
  const UniqueFd file(::open(executable.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) return fail_errno("read {}", executable);
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> hash(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!hash || !EVP_DigestInit(hash.get(), EVP_sha256())) return fail("SHA-256 is not available");

  std::array<uint8_t, 64 << 10> piece;
  while (const ssize_t size = TEMP_FAILURE_RETRY(::read(file.get(), piece.data(), piece.size()))) {
    if (size < 0) return fail_errno("read {}", executable);
    EVP_DigestUpdate(hash.get(), piece.data(), size);
  }
  std::array<uint8_t, SHA256_DIGEST_LENGTH> digest;
  EVP_DigestFinal(hash.get(), digest.data(), nullptr);
  return hex::encode(digest);
}

}  // namespace klv::platform
