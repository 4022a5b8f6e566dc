#include "core/transport/host_port.h"

#include <memory>

#include <netdb.h>

#include "core/base/ip.h"
#include "core/base/text.h"

namespace klv::transport {

std::optional<HostPort> HostPort::parse(std::string_view text) {
  const size_t colon = text.rfind(':');
  if (colon == text.npos) return std::nullopt;
  const auto port = parse_number<uint16_t>(text.substr(colon + 1));
  if (!port) return std::nullopt;

  std::string_view host = text.substr(0, colon);
  if (host.starts_with('[') && host.ends_with(']')) {
    host = host.substr(1, host.size() - 2);
    if (!Ipv6::parse(host)) return std::nullopt;
  } else if (host.empty() || host.find_first_of(":[]/ ") != host.npos || !is_single_line(host)) {
    return std::nullopt;
  }
  return HostPort{std::string(host), *port};
}

std::string HostPort::to_string() const {
  return host.contains(':') ? fmt::format("[{}]:{}", host, port) : fmt::format("{}:{}", host, port);
}

Result<std::vector<SocketAddress>> HostPort::resolve() const {
  if (const auto literal = SocketAddress::of(host, port)) return std::vector{*literal};

  const addrinfo hints{.ai_flags = AI_NUMERICSERV, .ai_socktype = SOCK_STREAM};
  addrinfo* found = nullptr;
  const int error = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (error == EAI_SYSTEM) return fail_errno("resolve {}", host);
  if (error != 0) return fail("resolve {}: {}", host, ::gai_strerror(error));

  const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owner(found, ::freeaddrinfo);
  std::vector<SocketAddress> addresses;
  for (; found; found = found->ai_next) addresses.emplace_back(found->ai_addr, found->ai_addrlen);
  return addresses;
}

}  // namespace klv::transport
