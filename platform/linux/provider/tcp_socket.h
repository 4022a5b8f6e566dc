#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "core/base/result.h"
#include "core/base/unique_fd.h"

namespace klv::platform {

/// Whether `host` needs no lookup.
bool isNumericAddress(const std::string& host);

/// A socket that does not block and has begun to connect.
Result<UniqueFd> beginTcpConnection(const std::string& numericAddress, uint16_t port,
                                    std::chrono::seconds keepAliveIdle);

/// In numeric form: the address that the socket sends from, and the one that the routes of this moment would
/// choose for its peer. Empty where there is none.
std::string sourceAddress(int socket);
std::string bestSourceAddress(int socket);

}  // namespace klv::platform
