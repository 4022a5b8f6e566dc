#include "platform/host/version.h"

#include <openssl/sha.h>

#include "core/base/encoding.h"

namespace klv::platform {

Result<std::string> extensionVersion(const fs::path& executable) {
  const Bytes content = KLV_TRY(with_context(read_file(executable), "read {}", executable));
  std::array<uint8_t, SHA256_DIGEST_LENGTH> digest;
  SHA256(content.data(), content.size(), digest.data());
  return hex::encode(digest);
}

}  // namespace klv::platform
