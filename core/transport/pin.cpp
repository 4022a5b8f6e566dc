#include "core/transport/pin.h"

#include <openssl/ssl.h>

#include "core/base/der.h"

namespace klv::transport {
namespace {

/// The slot in which a context owns its pin.
int pin_slot() {
  static const int slot = SSL_CTX_get_ex_new_index(
      0, nullptr, nullptr, nullptr,
      [](void*, void* pin, CRYPTO_EX_DATA*, int, long, void*) { delete static_cast<Hash*>(pin); });
  return slot;
}

int verify_by_pin(X509_STORE_CTX* store, void* pin) {
  const X509* leaf = X509_STORE_CTX_get0_cert(store);
  if (leaf && pin_matches(to_der(*leaf), *static_cast<const Hash*>(pin))) return 1;
  X509_STORE_CTX_set_error(store, X509_V_ERR_CERT_REJECTED);
  return 0;
}

}  // namespace

Hash cert_pin(ByteView certificate) { return Hash::of({certificate}); }

std::optional<Hash> key_pin(ByteView certificate) {
  const auto key = der::spki(certificate);
  return key ? std::optional(Hash::of({*key})) : std::nullopt;
}

bool pin_matches(ByteView certificate, const Hash& pin) {
  return cert_pin(certificate) == pin || key_pin(certificate) == pin;
}

Result<OpenSslPtr<SSL_CTX>> PinVerifier::client_context() const {
  OpenSslPtr<SSL_CTX> context(SSL_CTX_new(TLS_client_method()));
  auto pin = std::make_unique<Hash>(pin_);
  if (!context || !SSL_CTX_set_min_proto_version(context.get(), TLS1_3_VERSION) ||
      !SSL_CTX_set_ex_data(context.get(), pin_slot(), pin.get())) {
    return fail_openssl();
  }
  SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
  SSL_CTX_set_cert_verify_callback(context.get(), verify_by_pin, pin.release());
  return context;
}

}  // namespace klv::transport
