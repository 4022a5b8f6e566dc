#include <algorithm>
#include <map>

#include "core/base/key_value.h"
#include "core/base/text.h"
#include "core/config/tunnel_config.h"

namespace klv::config {
namespace {

constexpr std::string_view known_keys[] = {"PrivateKey",  "Address",       "DNS",       "Name",
                                           "Country",     "TimeZone",      "PublicKey", "Endpoint",
                                           "TlsEndpoint", "TlsServerName", "TlsPin",    "NodeAddress"};

/// A key that was pasted on a line of its own ends in "=", and so reads as the name of one.
bool is_safe_to_quote(std::string_view key) {
  return key.size() <= 24 && std::ranges::all_of(key, [](unsigned char c) { return std::isalnum(c); });
}

/// The lines of a text by key. As for the text's other readers, a later line replaces an earlier one, and
/// the sections are not told apart.
class Lines {
 public:
  static Result<Lines> of(std::string_view text) {
    Lines lines;
    for (const std::string_view line : content_lines(text)) {
      if (equals_ignoring_case(line, "[Interface]") || equals_ignoring_case(line, "[Peer]")) continue;
      const auto pair = KeyValue::parse(line);
      if (!pair) return fail("a line is neither [Interface], [Peer] nor `key = value`");
      KLV_TRY(lines.add(*pair));
    }
    return lines;
  }

  /// `parse` gives an optional or a `Result`, and `what` says what it takes.
  template <class Parse, class T = std::invoke_result_t<Parse, std::string_view>::value_type>
  Result<std::optional<T>> optional(std::string_view key, Parse parse, std::string_view what) const {
    const auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    auto value = parse(found->second);
    if (!value) return fail("`{}` is not {}", key, what);
    return *std::move(value);
  }

  template <class Parse, class T = std::invoke_result_t<Parse, std::string_view>::value_type>
  Result<T> required(std::string_view key, Parse parse, std::string_view what) const {
    auto value = KLV_TRY(optional(key, parse, what));
    if (!value) return fail("missing `{}`", key);
    return *std::move(value);
  }

  std::string text(std::string_view key) const {
    const auto found = values_.find(key);
    return found == values_.end() ? "" : std::string(found->second);
  }

  Result<std::optional<obfs::Params>> obfuscation() const {
    if (obfuscation_.empty()) return std::nullopt;
    return KLV_TRY(obfs::Params::from_kv(obfuscation_));
  }

 private:
  Result<> add(const KeyValue& pair) {
    const auto is_this = [&](std::string_view key) { return equals_ignoring_case(key, pair.key); };
    if (const auto known = std::ranges::find_if(known_keys, is_this); known != std::end(known_keys)) {
      values_[*known] = pair.value;
    } else if (obfs::Params::is_key(pair.key)) {
      obfuscation_.push_back(pair);
    } else {
      return is_safe_to_quote(pair.key) ? fail("unknown key `{}`", pair.key) : fail("unknown key");
    }
    return {};
  }

  std::map<std::string_view, std::string_view> values_;
  std::vector<KeyValue> obfuscation_;
};

constexpr std::string_view base64_of_32 = "32 bytes in base64";
constexpr std::string_view host_and_port = "a host and a port";

std::optional<std::pair<Ipv4, uint8_t>> parse_address(std::string_view text) {
  const auto [host, length] = split_once(text, '/').value_or(std::pair(text, "32"));
  const auto address = Ipv4::parse(host);
  const auto prefix = parse_number<uint8_t>(length);
  if (!address || !prefix || *prefix > 32) return std::nullopt;
  return {{*address, *prefix}};
}

std::optional<std::vector<Ipv4>> parse_addresses(std::string_view text) {
  std::vector<Ipv4> addresses;
  for (const std::string_view piece : split(text, ',')) {
    // The tunnel carries IPv4 alone; a text from before IPv6 servers were left out of it still works.
    if (trim(piece).empty() || Ipv6::parse(trim(piece))) continue;
    const auto address = Ipv4::parse(trim(piece));
    if (!address) return std::nullopt;
    addresses.push_back(*address);
  }
  return addresses;
}

Result<TunnelConfig::Interface> read_interface(const Lines& lines) {
  const auto private_key = KLV_TRY(lines.required("PrivateKey", WgPrivateKey::from_base64, base64_of_32));
  const auto [address, prefix] = KLV_TRY(lines.required("Address", parse_address, "an IPv4 address"));
  const auto dns = KLV_TRY(lines.optional("DNS", parse_addresses, "a list of IPv4 addresses"));
  const auto obfuscation = KLV_TRY(lines.obfuscation());
  return TunnelConfig::Interface{private_key, address, prefix, dns.value_or(std::vector<Ipv4>()),
                                 obfuscation};
}

Result<std::optional<TlsFront>> read_tls_front(const Lines& lines) {
  const auto endpoint = KLV_TRY(lines.optional("TlsEndpoint", transport::HostPort::parse, host_and_port));
  const std::string server_name = lines.text("TlsServerName");
  const auto pin = KLV_TRY(lines.optional("TlsPin", Hash::from_base64, base64_of_32));
  if (!endpoint || server_name.empty() || !pin) return std::nullopt;
  return TlsFront{*endpoint, server_name, *pin};
}

Result<TunnelConfig::Peer> read_peer(const Lines& lines) {
  TunnelConfig::Peer peer{lines.text("Name"), lines.text("Country"), lines.text("TimeZone")};
  peer.public_key = KLV_TRY(lines.required("PublicKey", WgPublicKey::from_base64, base64_of_32));
  peer.endpoint = KLV_TRY(lines.required("Endpoint", transport::HostPort::parse, host_and_port));
  peer.tls = KLV_TRY(read_tls_front(lines));
  peer.node_address = KLV_TRY(lines.optional("NodeAddress", Ipv4::parse, "an IPv4 address"));
  return peer;
}

}  // namespace

Result<TunnelConfig> TunnelConfig::parse(std::string_view text) {
  const Lines lines = KLV_TRY(Lines::of(text));
  auto interface = KLV_TRY(read_interface(lines));
  auto peer = KLV_TRY(read_peer(lines));
  return TunnelConfig{std::move(interface), std::move(peer)};
}

}  // namespace klv::config
