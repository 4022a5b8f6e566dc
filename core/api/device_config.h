#pragma once

#include "core/netstate/state.h"

namespace klv::api {

/// The tunnel configuration of the device with that WireGuard key, through `exit` or else the default exit.
/// It depends on nothing but its arguments.
Result<std::string> device_config(const netstate::State& state, const WgPrivateKey& wg,
                                  const std::optional<PublicKey>& exit);

/// The network's obfuscation parameters as its first node wrote them.
Result<std::string_view> obfuscation_text(const netstate::State& state);

}  // namespace klv::api
