#pragma once

#include "core/api/draft.h"

namespace klv::api {

/// A server on its way into a network.
struct NewNode {
  /// Its address and pool are still to be chosen.
  netstate::AddNode record;
  /// Becomes the network's, if that has none yet.
  std::optional<std::string> obfuscation;
};

/// Adds the server with the next free address and pool. `refusal` is the failure where `admin` is none.
Result<> admit_node(Draft& draft, const SecretKey& admin, NewNode node, std::string_view refusal);

}  // namespace klv::api
