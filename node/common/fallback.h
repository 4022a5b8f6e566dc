#pragma once

#include <string>

#include "core/base/unix_time.h"

// The imitation web server: all that a node shows to anyone who is not its client.

namespace klv::fallback {

inline constexpr std::string_view not_found = "404 Not Found";
inline constexpr std::string_view bad_request = "400 Bad Request";

/// The body of the error page for a status.
std::string page(std::string_view status);

/// A whole HTTP answer, after which the connection is closed.
std::string response(std::string_view status, std::string_view body, UnixTime now = unix_now());

}  // namespace klv::fallback
