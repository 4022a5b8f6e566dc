#pragma once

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

}  // namespace klv::tls_front
