#include "core/proto/endpoint.h"

#include "core/base/ip.h"
#include "core/base/text.h"

namespace klv::proto {
namespace {

using transport::HostPort;

constexpr std::string_view wildcard_domain = "sslip.io";
constexpr uint16_t https_port = 443;

enum class Front { udp, tls };

bool strip_prefix(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

std::string_view without_brackets(std::string_view host) {
  host.remove_prefix(std::min(host.find_first_not_of("[]"), host.size()));
  return host.substr(0, host.find_last_not_of("[]") + 1);
}

std::optional<HostPort> parse_as(Front wanted, std::string_view text) {
  std::optional<Front> scheme;
  if (strip_prefix(text, "tls://")) {
    scheme = Front::tls;
  } else if (strip_prefix(text, "udp://")) {
    scheme = Front::udp;
  }
  const size_t colon = text.rfind(':');
  if (colon == text.npos) return std::nullopt;
  const auto port = parse_unsigned<uint16_t>(text.substr(colon + 1));
  if (!port || scheme.value_or(*port == https_port ? Front::tls : Front::udp) != wanted) return std::nullopt;
  return HostPort{std::string(without_brackets(text.substr(0, colon))), *port};
}

std::optional<HostPort> first_of(Front wanted, std::span<const std::string> endpoints) {
  for (const std::string& text : endpoints) {
    if (auto endpoint = parse_as(wanted, text)) return endpoint;
  }
  return std::nullopt;
}

}  // namespace

std::optional<HostPort> tls_endpoint(std::span<const std::string> endpoints) {
  return first_of(Front::tls, endpoints);
}

std::optional<HostPort> udp_endpoint(std::span<const std::string> endpoints) {
  return first_of(Front::udp, endpoints);
}

std::string server_name(std::string_view host) {
  const auto address = Ipv4::parse(host);
  if (!address) return std::string(host);
  std::string label = address->to_string();
  std::ranges::replace(label, '.', '-');
  return fmt::format("{}.{}", label, wildcard_domain);
}

}  // namespace klv::proto
