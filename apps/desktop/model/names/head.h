#pragma once

#include <optional>
#include <string>

#include "core/base/bytes.h"

// The head of a connection is a TLS ClientHello or the head of an HTTP/1 request. Each of these functions
// takes all that has been received so far.

namespace klv::app {

inline constexpr size_t maxHeadSize = 16'384;

/// The TLS server name or the HTTP Host without its port, in lower case. It may be empty.
std::optional<std::string> sniffHost(ByteView received);

/// Whether further bytes would not be part of the head, so that there is no use in waiting for a host.
bool headHasEnded(ByteView received);

}  // namespace klv::app
