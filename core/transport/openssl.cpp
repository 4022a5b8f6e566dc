#include "core/transport/openssl.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

namespace klv::transport {

void OpenSslFree::operator()(BIO* bio) const { BIO_free_all(bio); }
void OpenSslFree::operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
void OpenSslFree::operator()(SSL* session) const { SSL_free(session); }
void OpenSslFree::operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
void OpenSslFree::operator()(X509* certificate) const { X509_free(certificate); }

Failure fail_openssl() {
  const unsigned long code = ERR_peek_error();
  ERR_clear_error();
  if (ERR_SYSTEM_ERROR(code)) return fail(std::error_code(ERR_GET_REASON(code), std::generic_category()));
  const char* reason = ERR_reason_error_string(code);
  return fail("{}", reason ? reason : "TLS error");
}

Bytes to_der(const X509& certificate) {
  const int size = i2d_X509(&certificate, nullptr);
  if (size <= 0) return {};
  Bytes der(size);
  uint8_t* out = der.data();
  i2d_X509(&certificate, &out);
  return der;
}

}  // namespace klv::transport
