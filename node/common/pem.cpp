#include "node/common/pem.h"

#include <openssl/err.h>
#include <openssl/pem.h>

namespace klv::node::pem {
namespace {

using transport::fail_openssl;
using Bio = transport::OpenSslPtr<BIO>;

Result<Bio> reading(std::string_view text) {
  Bio bio(BIO_new_mem_buf(text.empty() ? "" : text.data(), static_cast<int>(text.size())));
  if (!bio) return fail_openssl();
  return bio;
}

Result<std::string> written_by(auto write) {
  const Bio bio(BIO_new(BIO_s_mem()));
  if (!bio || !write(bio.get())) return fail_openssl();
  char* text = nullptr;
  const size_t size = BIO_get_mem_data(bio.get(), &text);
  return std::string(text, size);
}

/// Left to itself, OpenSSL would ask at the terminal.
int no_password(char*, int, int, void*) { return -1; }

}  // namespace

Result<std::vector<Certificate>> certificates(std::string_view text) {
  const Bio bio = KLV_TRY(reading(text));
  std::vector<Certificate> found;
  while (Certificate next{PEM_read_bio_X509(bio.get(), nullptr, no_password, nullptr)}) {
    found.push_back(std::move(next));
  }
  if (ERR_GET_REASON(ERR_peek_last_error()) != PEM_R_NO_START_LINE) return fail_openssl();
  ERR_clear_error();
  return found;
}

Result<PrivateKey> private_key(std::string_view text) {
  const Bio bio = KLV_TRY(reading(text));
  PrivateKey key(PEM_read_bio_PrivateKey(bio.get(), nullptr, no_password, nullptr));
  ERR_clear_error();
  if (!key) return fail("no usable private key");
  return key;
}

Result<std::string> encode(const X509& certificate) {
  return written_by([&](BIO* bio) { return PEM_write_bio_X509(bio, &certificate); });
}

Result<std::string> encode(const EVP_PKEY& key) {
  return written_by(
      [&](BIO* bio) { return PEM_write_bio_PrivateKey(bio, &key, nullptr, nullptr, 0, nullptr, nullptr); });
}

}  // namespace klv::node::pem
