#pragma once

#include <memory>

#include <openssl/types.h>

#include "core/base/bytes.h"
#include "core/base/result.h"

namespace klv::transport {

struct OpenSslFree {
  void operator()(BIO* bio) const;
  void operator()(EVP_PKEY* key) const;
  void operator()(SSL* session) const;
  void operator()(SSL_CTX* context) const;
  void operator()(X509* certificate) const;
};

/// Owns one reference to an OpenSSL object.
template <class T>
using OpenSslPtr = std::unique_ptr<T, OpenSslFree>;

/// The failure of the OpenSSL call that this thread has just made. It empties the thread's error queue, which
/// would otherwise mislead the next call.
Failure fail_openssl();

Bytes to_der(const X509& certificate);

}  // namespace klv::transport
