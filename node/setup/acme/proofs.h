#pragma once

#include <string>

#include "core/crypto/hash.h"
#include "core/transport/openssl.h"

// The two things that a node shows the authority: that it answers for a name, and that it holds a key.

namespace klv::acme {

/// Leaves a TLS-ALPN-01 certificate (RFC 8737) where the running TLS front finds it.
Result<> write_challenge(std::string_view domain, const Hash& digest);
void remove_challenge(std::string_view domain);

/// A certificate signing request for that one name, in DER.
Result<Bytes> signing_request(std::string_view domain, EVP_PKEY& key);

}  // namespace klv::acme
