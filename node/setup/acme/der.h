#pragma once

#include <memory>

#include "core/transport/openssl.h"

namespace klv::acme {

/// Owns an OpenSSL object of a kind that `transport::OpenSslPtr` does not know.
template <class T>
std::unique_ptr<T, void (*)(T*)> owned(T* object, void (*free)(T*)) {
  return {object, free};
}

/// `encode` is the object's i2d function.
template <class T>
Result<Bytes> der_of(const T* object, int (*encode)(const T*, uint8_t**)) {
  const int size = object ? encode(object, nullptr) : 0;
  if (size <= 0) return transport::fail_openssl();
  Bytes der(size);
  uint8_t* end = der.data();
  encode(object, &end);
  return der;
}

}  // namespace klv::acme
