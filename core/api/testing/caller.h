#pragma once

#include "core/api/json.h"
#include "core/netstate/testing/story.h"

namespace klv::api::testing {

Json send(const Json& request);

/// What `klv-node init` would print for the story's key of that name, on a closed port of this machine.
Json init_of(std::string_view name);

/// A device that sends its copy and its keys with every request, and keeps the copy that comes back.
struct Caller {
  /// The story's device of that name, with the copy that a node would give it.
  Caller(const netstate::testing::Story& story, std::string_view device, std::string_view admin = {});
  /// From the reply of "create_network".
  explicit Caller(const Json& created);

  /// The request's own keys hold over `base`.
  Json send(const Json& request);

  Json base;
};

}  // namespace klv::api::testing
