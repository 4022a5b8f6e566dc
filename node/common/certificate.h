#pragma once

#include <span>

#include <openssl/x509.h>

#include "core/base/files.h"
#include "core/crypto/hash.h"
#include "node/common/pem.h"

namespace klv::node {

/// ECDSA on P-256.
Result<PrivateKey> generate_tls_key();

/// For one host name or IP address, and valid from 1975 to 4096, since clients go by the pin alone.
Result<Certificate> self_signed(std::string_view name, EVP_PKEY& key,
                                std::span<X509_EXTENSION* const> more_extensions = {});

/// Makes a key and a self-signed certificate, writes "tls.crt" and "tls.key" into `folder`, which it makes if
/// need be, and gives the key pin.
Result<Hash> write_self_signed(std::string_view name, const fs::path& folder);

}  // namespace klv::node
