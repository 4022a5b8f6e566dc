#pragma once

#include <string>

#include "platform/provider/interface_address.h"

struct sockaddr;

namespace klv::platform {

/// In the system's order; none when it cannot tell.
std::vector<InterfaceAddress> interfaceAddresses();

/// The numeric form of an address of either family, without a zone; empty for any other.
std::string addressText(const sockaddr* address);

/// The interface that has the address of that numeric form.
std::optional<std::string> interfaceWith(std::string_view address);

}  // namespace klv::platform
