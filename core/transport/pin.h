#pragma once

#include <optional>

#include "core/crypto/hash.h"
#include "core/transport/openssl.h"

// A node is trusted by a pin, never by an authority. Certificates are given in DER.

namespace klv::transport {

/// The digest of the whole certificate.
Hash cert_pin(ByteView certificate);

/// The digest of its subject public key info, which a new certificate for the same key shares.
std::optional<Hash> key_pin(ByteView certificate);

/// Either form will do.
bool pin_matches(ByteView certificate, const Hash& pin);

/// Accepts a server by its own certificate's pin alone: no authority, name or validity is checked.
class PinVerifier {
 public:
  explicit PinVerifier(const Hash& pin) : pin_(pin) {}

  /// A TLS 1.3 client context whose handshakes fail with any other server. It outlives the verifier safely.
  /// The server name and the application protocols are the caller's to set.
  Result<OpenSslPtr<SSL_CTX>> client_context() const;

 private:
  Hash pin_;
};

}  // namespace klv::transport
