/*
 * Writes the wanted firewall as nftables commands and has libnftables run them. The "inet" table
 * holds the marks for the provider's connections and the lock, and an "arp" table supports the
 * marks. Applying rebuilds both tables from the fields of Firewall, and the queries ask the kernel
 * instead of remembering anything.
 */
#include "platform/linux/network/firewall.h"

#include <memory>

#include <nftables/libnftables.h>

#include "core/base/text.h"
#include "platform/host/provider_identity.h"
#include "platform/provider/network_settings.h"

namespace klv::platform {
namespace {

Result<> runNft(const std::string& commands) {
  const std::unique_ptr<nft_ctx, decltype(&nft_ctx_free)> nft(nft_ctx_new(NFT_CTX_DEFAULT), nft_ctx_free);
  // Unless buffered, libnftables prints to the process's own output and the error text could not
  // be returned.
  nft_ctx_buffer_output(nft.get());
  nft_ctx_buffer_error(nft.get());
  if (nft_run_cmd_from_buffer(nft.get(), commands.c_str()) == 0) return {};
  return fail("set the firewall: {}", split(nft_ctx_get_error_buffer(nft.get()), '\n').front());
}

/// Without the mark, a strict check of the reverse path would expect the node's packets on the tunnel.
std::string markChains() {
  // The first chain marks the connection of whatever the provider's uid sends. The second copies
  // that mark from the connection to the packets that come back, before routing looks at them.
  return fmt::format(R"(
    chain mark_sent {{
      type filter hook output priority mangle
      meta skuid {0} ct mark set {1}
    }}
    chain mark_received {{
      type filter hook prerouting priority mangle
      ct mark {1} meta mark set {1}
    }})",
                     outsideTunnelUid, outsideTunnelMark);
}

std::string localNetworkRules(const std::vector<Subnet4>& networks) {
  std::string rules = "meta l4proto { tcp, udp } th dport { 53, 853 } goto refuse\n";
  for (const auto& ranges :
       {std::span<const Subnet4>(networks), std::span<const Subnet4>(linkScopedRanges4)}) {
    for (const Subnet4 range : ranges) rules += fmt::format("ip daddr {} accept\n", range);
  }
  for (const auto& [network, prefix] : linkScopedRanges6) {
    rules += fmt::format("ip6 daddr {}/{} accept\n", network, prefix);
  }
  return rules;
}

// Both hooks end in the shared `lock` chain, which accepts the tunnel and local networks and
// refuses the rest. Without a tunnel interface its accept rules are empty, so the lock stays
// closed. The exceptions for loopback, the provider, DHCP and neighbour discovery stand only in
// `lock_sent`, so forwarded traffic does not get them.
std::string lockChains(const Firewall& firewall) {
  const auto tunnel = [&](std::string_view side) {
    return firewall.tunnelInterface ? fmt::format("{} \"{}\" accept", side, *firewall.tunnelInterface) : "";
  };
  return fmt::format(
      R"(
    chain refuse {{
      meta l4proto tcp reject with tcp reset
      reject with icmpx admin-prohibited
    }}
    chain lock {{
      {to_tunnel}
      {local_networks}
      goto refuse
    }}
    chain lock_sent {{
      type filter hook output priority filter
      oif lo accept
      meta skuid {provider} accept
      meta nfproto ipv4 udp sport 68 udp dport 67 accept
      ip6 daddr {{ fe80::/10, ff02::1:2 }} udp sport 546 udp dport 547 accept
      ip6 hoplimit 255 icmpv6 type {{ nd-router-solicit, nd-neighbor-solicit, nd-neighbor-advert }} accept
      goto lock
    }}
    chain lock_forwarded {{
      type filter hook forward priority filter
      {from_tunnel}
      goto lock
    }})",
      fmt::arg("provider", outsideTunnelUid), fmt::arg("to_tunnel", tunnel("oifname")),
      fmt::arg("from_tunnel", tunnel("iifname")),
      fmt::arg("local_networks", firewall.localNetworks ? localNetworkRules(*firewall.localNetworks) : ""));
}

/// A neighbour's ARP requests pass that check too, and its address may be one that the tunnel has taken.
std::string arpChain() {
  return fmt::format(R"(
    chain mark_received {{
      type filter hook input priority filter
      meta mark set {}
    }})",
                     outsideTunnelMark);
}

Result<> replaceTable(std::string_view family, std::string_view chains) {
  // Naming the table first makes it exist, so that deleting it cannot fail.
  std::string commands = fmt::format("table {0} kalvoren\ndelete table {0} kalvoren\n", family);
  // With no chains the commands end after the deletion, which leaves no table. Otherwise the new
  // table arrives in the same batch, so there is no moment without a lock between the old and the
  // new.
  if (!chains.empty()) commands += fmt::format("table {} kalvoren {{{}\n}}\n", family, chains);
  return runNft(commands);
}

// Listing a chain that does not exist is an error, so success means that it is there.
bool hasChain(std::string_view name) {
  return runNft(fmt::format("list chain inet kalvoren {}", name)).has_value();
}

}  // namespace

Result<> Firewall::apply() const {
  // Some kernels cannot filter ARP, and most machines do without.
  std::ignore = replaceTable("arp", tunnelInterface ? arpChain() : "");
  return replaceTable("inet", (tunnelInterface ? markChains() : "") + (locked ? lockChains(*this) : ""));
}

// Checks only the parts that were asked for, each by one of its chains; with no tunnel and no lock
// it is true. The ARP table is not checked, as apply() can succeed without it.
bool Firewall::stands() const {
  return (!tunnelInterface || hasChain("mark_sent")) && (!locked || isLockInForce());
}

bool Firewall::isLockInForce() { return hasChain("lock"); }

}  // namespace klv::platform
