#pragma once

#include <optional>

#include "core/base/bytes.h"

namespace klv::testing {

/// One TLS record. The server name, if there is one, stands between two other extensions.
Bytes clientHello(std::optional<std::string_view> serverName);

}  // namespace klv::testing
