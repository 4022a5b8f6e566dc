#pragma once

#include "core/base/bytes.h"

// Two extensions of a TLS client's hello, read before OpenSSL has checked them. A malformed one is empty.

namespace klv::tls_front::client_hello {

/// Of the server name extension; empty when it names no host.
std::string_view server_name(ByteView extension);

/// Of the application protocol extension, and of the bare list in it.
bool offers_protocol(ByteView extension, std::string_view protocol);
bool lists_protocol(ByteView list, std::string_view protocol);

}  // namespace klv::tls_front::client_hello
