#pragma once

#include "core/obfs/params.h"

namespace klv::transport {

inline constexpr size_t token_size = 32;
using Token = Secret<token_size>;

/// The first bytes of a tunnel's TLS stream, by which a node tells its clients from everybody else.
inline Token auth_token(const obfs::Params& params) { return params.derive("klv-tls-auth-v1"); }

}  // namespace klv::transport
