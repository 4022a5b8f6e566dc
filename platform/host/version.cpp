#include "platform/host/version.h"

#include <memory>

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include "core/base/encoding.h"
#include "core/base/unique_fd.h"

namespace klv::platform {

// Piece by piece: the allocator would keep the megabytes of a whole executable for as long as the app runs.
Result<std::string> extensionVersion(const fs::path& executable) {
  const UniqueFd file(::open(executable.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) return fail_errno("read {}", executable);
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> hash(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!hash || !EVP_DigestInit(hash.get(), EVP_sha256())) return fail("SHA-256 is not available");

  std::array<uint8_t, 64 << 10> piece;
  while (const ssize_t count = TEMP_FAILURE_RETRY(::read(file.get(), piece.data(), piece.size()))) {
    if (count < 0) return fail_errno("read {}", executable);
    EVP_DigestUpdate(hash.get(), piece.data(), count);
  }
  std::array<uint8_t, 32> digest;
  EVP_DigestFinal(hash.get(), digest.data(), nullptr);
  return hex::encode(digest);
}

}  // namespace klv::platform
