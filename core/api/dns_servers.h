#pragma once

#include <optional>
#include <string>

namespace klv::api {

/// Why the tunnel cannot take a device's queries to `server`, if it cannot. The tunnel carries IPv4 alone,
/// and a server it cannot carry would leave the device on its own resolver.
std::optional<std::string> why_no_dns_server(const std::string& server);

}  // namespace klv::api
