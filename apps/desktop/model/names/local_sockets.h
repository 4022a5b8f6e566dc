#pragma once

#include <chrono>

#include "core/base/ip.h"
#include "core/base/result.h"
#include "core/base/unique_fd.h"

namespace klv::app {

/// Whether an app accepts connections on that port of 127.0.0.1. It blocks for at most `timeout`.
bool isListening(uint16_t port, std::chrono::seconds timeout);

/// Of an IPv4 socket.
Result<Ipv4> boundAddress(const UniqueFd& socket);

}  // namespace klv::app
