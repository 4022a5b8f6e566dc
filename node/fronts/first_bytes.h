#pragma once

#include <optional>
#include <span>

#include "core/transport/token.h"

// What the first bytes of a connection say about who is there.

namespace klv::tls_front {

/// Takes the same time whichever token matches, and wherever a wrong one differs.
bool known_token(std::span<const transport::Token> tokens, ByteView candidate);

bool has_end_of_head(ByteView received);

/// Whether there is enough to tell a client from a stranger.
bool can_decide(ByteView received);

/// The request's target begins with "/_klv/".
bool is_for_agent(ByteView head);

/// It begins with a word that a web server would take for a method.
bool has_method(ByteView head);

/// How many bytes of the body that the head declares are still to come after `received`. Nothing while the
/// head has not ended, nor for a head that the agent could not read, so that such a request never reaches it.
std::optional<size_t> body_to_come(ByteView received);

}  // namespace klv::tls_front
