#pragma once

#include <string>
#include <vector>

#include "core/transport/openssl.h"

namespace klv::node {

using Certificate = transport::OpenSslPtr<X509>;
using PrivateKey = transport::OpenSslPtr<EVP_PKEY>;

namespace pem {

/// Every certificate section, in order; there may be none.
Result<std::vector<Certificate>> certificates(std::string_view text);

/// The first private key, in the PKCS#8, PKCS#1 or SEC1 form.
Result<PrivateKey> private_key(std::string_view text);

Result<std::string> encode(const X509& certificate);
/// In the PKCS#8 form.
Result<std::string> encode(const EVP_PKEY& key);

}  // namespace pem
}  // namespace klv::node
