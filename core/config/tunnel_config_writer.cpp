#include <fmt/ranges.h>

#include "core/base/text.h"
#include "core/config/tunnel_config.h"

namespace klv::config {
namespace {

using Pairs = std::vector<std::pair<std::string_view, std::string>>;

/// A "#" would begin a comment, so a label shows the full-width sign in its place.
std::string label(std::string_view text) { return fmt::to_string(fmt::join(split(text, '#'), "＃")); }

Result<std::string> lines_of(const Pairs& pairs) {
  std::string text;
  for (const auto& [key, value] : pairs) {
    if (!is_single_line(value) || value.contains('#')) return fail("`{}` does not fit on a line", key);
    if (!value.empty()) text += fmt::format("{} = {}\n", key, value);
  }
  return text;
}

Pairs pairs_of(const TunnelConfig::Interface& interface) {
  return {{"PrivateKey", interface.private_key.to_base64()},
          {"Address", fmt::format("{}/{}", interface.address, interface.prefix)},
          {"DNS", fmt::format("{}", fmt::join(interface.dns, ", "))}};
}

Pairs pairs_of(const TunnelConfig::Peer& peer) {
  Pairs pairs = {{"Name", label(peer.name)},
                 {"Country", label(peer.country)},
                 {"TimeZone", label(peer.time_zone)},
                 {"PublicKey", peer.public_key.to_base64()},
                 {"Endpoint", peer.endpoint.to_string()}};
  if (peer.tls) {
    pairs.emplace_back("TlsEndpoint", peer.tls->endpoint.to_string());
    pairs.emplace_back("TlsServerName", peer.tls->server_name);
    pairs.emplace_back("TlsPin", peer.tls->pin.to_base64());
  }
  if (peer.node_address) pairs.emplace_back("NodeAddress", peer.node_address->to_string());
  return pairs;
}

}  // namespace

Result<std::string> TunnelConfig::to_text() const {
  const std::string interface_lines = KLV_TRY(lines_of(pairs_of(interface)));
  const std::string peer_lines = KLV_TRY(lines_of(pairs_of(peer)));
  return fmt::format("[Interface]\n{}{}\n[Peer]\n{}", interface_lines,
                     interface.obfuscation ? interface.obfuscation->to_text() : "", peer_lines);
}

}  // namespace klv::config
