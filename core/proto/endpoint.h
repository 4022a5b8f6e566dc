#pragma once

#include <optional>
#include <span>
#include <string>

#include "core/transport/host_port.h"

// A node's record lists its endpoints as "host:port", with "tls://" or "udp://" in front or with no scheme.
// Without one, port 443 is the TLS front and any other is the UDP front.

namespace klv::proto {

/// The first of a node's endpoints that is its TLS front.
std::optional<transport::HostPort> tls_endpoint(std::span<const std::string> endpoints);

/// The first of a node's endpoints that is its UDP front.
std::optional<transport::HostPort> udp_endpoint(std::span<const std::string> endpoints);

/// The name in a host's certificate. An IPv4 address gets the name that a public wildcard DNS service
/// resolves to it; any other host is its own name.
std::string server_name(std::string_view host);

}  // namespace klv::proto
