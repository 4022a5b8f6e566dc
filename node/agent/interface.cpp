/*
 * Reads and changes a WireGuard interface by running `wg` and `ip` and parsing what they print. No
 * state is cached: each question runs a command again, so changes made by hand are seen.
 * ensure_interface can be repeated after a failure at any of its steps, because it first asks what
 * is there already and creates only the rest.
 */
#include "node/agent/interface.h"

#include "core/base/text.h"

namespace klv::agent {
namespace {

std::optional<Ipv4> single_address(std::span<const std::string_view> allowed_ips) {
  constexpr std::string_view host_prefix = "/32";
  if (allowed_ips.size() != 1 || !allowed_ips[0].ends_with(host_prefix)) return std::nullopt;
  return Ipv4::parse(allowed_ips[0].substr(0, allowed_ips[0].size() - host_prefix.size()));
}

CurrentPeers parse_wg_peers(std::string_view listing) {
  CurrentPeers peers;
  for (const std::string_view line : lines(listing)) {
    const auto fields = words(line);
    if (fields.empty()) continue;
    if (const auto key = WgPublicKey::from_base64(fields[0])) {
      // A peer without a single address still gets an entry, which tells it from one that is not
      // on the interface.
      peers[*key] = single_address(std::span(fields).subspan(1));
    }
  }
  return peers;
}

bool lists(std::string_view listing, const InterfaceAddress& address) {
  return std::ranges::count(words(listing), address.to_string()) > 0;
}

Result<> ensure_key_file(Runner& runner, const fs::path& file) {
  // An existing key is kept, because a new one would change the public key by which the peers know
  // this node.
  if (std::error_code ignored; fs::exists(file, ignored)) return {};
  const std::string key = KLV_TRY(runner.run("wg", {"genkey"}));
  return with_context(write_atomic(file, trim(key)), "write {}", file);
}

}  // namespace

Result<std::string> ensure_interface(Runner& runner, const std::string& name, uint16_t port,
                                     const fs::path& state) {
  Interface interface(runner, name);
  const Result<std::string> key = interface.public_key();
  // There are three cases: a key means that the interface is finished, "(none)" that it exists but
  // was not configured, and an error that it has to be created.
  if (key && *key != "(none)") return key;

  const fs::path key_file = wg_key_file(state);
  KLV_TRY(ensure_key_file(runner, key_file));
  // The path becomes a word of a command below. Checking it here means that a refusal leaves no
  // half-made interface.
  if (!is_utf8(key_file.native())) return fail("path");
  // Skipped for an interface without a key, as adding a name that exists fails.
  if (!key) KLV_TRY(runner.run("ip", {"link", "add", name, "type", "wireguard"}));
  KLV_TRY(runner.run("wg", {"set", name, "listen-port", std::to_string(port), "private-key", key_file}));
  KLV_TRY(runner.run("ip", {"link", "set", name, "up"}));
  return interface.public_key();
}

Result<std::string> Interface::public_key() {
  const std::string output = KLV_TRY(runner_.run("wg", {"show", name_, "public-key"}));
  return std::string(trim(output));
}

Result<CurrentPeers> Interface::peers() {
  return parse_wg_peers(KLV_TRY(runner_.run("wg", {"show", name_, "allowed-ips"})));
}

Result<> Interface::set_peer(const WgPublicKey& key, Ipv4 address) {
  // `wg set` creates the peer if needed and replaces its whole list of allowed IPs. With a /32,
  // WireGuard accepts only that source address from the peer.
  KLV_TRY(
      runner_.run("wg", {"set", name_, "peer", key.to_base64(), "allowed-ips", address.to_string() + "/32"}));
  return {};
}

Result<> Interface::remove_peer(const WgPublicKey& key) {
  KLV_TRY(runner_.run("wg", {"set", name_, "peer", key.to_base64(), "remove"}));
  return {};
}

Result<> Interface::add_addresses(std::span<const InterfaceAddress> wanted) {
  if (wanted.empty()) return {};
  const std::string listing = KLV_TRY(list_addresses());
  for (const InterfaceAddress& address : wanted) {
    if (!lists(listing, address))
      KLV_TRY(runner_.run("ip", {"addr", "add", address.to_string(), "dev", name_}));
  }
  return {};
}

Result<> Interface::remove_address(const InterfaceAddress& address) {
  // `ip addr del` fails for an address that is not there, so looking first lets a removal be
  // repeated.
  const std::string listing = KLV_TRY(list_addresses());
  if (lists(listing, address)) KLV_TRY(runner_.run("ip", {"addr", "del", address.to_string(), "dev", name_}));
  return {};
}

Result<std::string> Interface::list_addresses() {
  return runner_.run("ip", {"-4", "-o", "addr", "show", "dev", name_});
}

}  // namespace klv::agent
