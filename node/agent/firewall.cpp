/*
 * Turns the wanted networks into the text of two iptables tables and loads it. Rules appends line
 * by line, so the order of its calls is the order in which packets meet the rules. The text is
 * built whole from the networks each time, and nothing is carried over from the last pass. The
 * chains are loaded before the jumps to them are checked, since iptables refuses a jump to a chain
 * that does not exist.
 */
#include "node/agent/firewall.h"

namespace klv::agent {
namespace {

// One jump into a chain of ours. With wg0 as the tunnel, the INPUT entry is checked as `iptables
// -t filter -C INPUT -i wg0 -j KLV-ISOLATE`.
struct Hook {
  const char* table;
  const char* built_in_chain;
  const char* our_chain;
  /// Only for what comes in through the tunnel.
  bool from_tunnel = false;
};

/// Each is inserted at the top, so the isolation ends up in front of the forwarding. A device also reaches
/// the node's own addresses, which it has in every network, and sees only those of its own network.
constexpr Hook hooks[] = {
    {"filter", "FORWARD", "KLV-FWD"},
    {"filter", "FORWARD", "KLV-ISOLATE"},
    {"filter", "INPUT", "KLV-ISOLATE", true},
    {"nat", "POSTROUTING", "KLV-NAT"},
};

class Rules {
 public:
  explicit Rules(const Config& config) : tunnel_(config.wg_interface), uplink_(config.exit_out_if) {}

  void filter_table(std::span<const Desired> networks) {
    // Under --noflush, declaring a chain creates it or empties it. That is how the rules of a
    // network that has gone disappear, while chains not named here keep theirs.
    line("*filter\n:KLV-ISOLATE - [0:0]\n:KLV-FWD - [0:0]\n:KLV-GUESTS - [0:0]");
    for (const Desired& from : networks) {
      for (const Desired& to : networks) {
        if (from.subnet != to.subnet) line("-A KLV-ISOLATE -s {} -d {} -j DROP", from.subnet, to.subnet);
      }
    }
    for (const Desired& network : networks) {
      forward(network);
      limit_guests(network);
    }
    // A loop of its own, so that the drops follow every accept. Otherwise, of two networks with
    // the same subnet, the first one's drops would cut off the second one's exit.
    for (const Desired& network : networks) drop_the_rest(network.subnet);
    line("COMMIT");
  }

  void nat_table(std::span<const Desired> networks) {
    line("*nat\n:KLV-NAT - [0:0]");
    for (const Desired& network : networks) {
      if (leaves_here(network)) line("-A KLV-NAT -s {} -o {} -j MASQUERADE", network.subnet, *uplink_);
    }
    line("COMMIT");
  }

  std::string take() { return std::move(text_); }

 private:
  // Must hold before `uplink_` is dereferenced, as it may be empty.
  bool leaves_here(const Desired& network) const { return network.exit && uplink_; }

  void forward(const Desired& network) {
    // Has to come before the accepts, or a guest would pass as a member. What KLV-GUESTS returns
    // or does not match goes on with the next rule here.
    line("-A KLV-FWD -i {} -s {} -j KLV-GUESTS", tunnel_, network.subnet);
    line("-A KLV-FWD -i {0} -o {0} -s {1} -d {1} -j ACCEPT", tunnel_, network.subnet);
    if (!leaves_here(network)) return;
    line("-A KLV-FWD -i {} -o {} -s {} -j ACCEPT", tunnel_, *uplink_, network.subnet);
    // Only answers are let in from the uplink. A new connection from there falls through to the
    // drop on the way into the tunnel.
    line("-A KLV-FWD -i {} -o {} -d {} -m conntrack --ctstate RELATED,ESTABLISHED -j ACCEPT", *uplink_,
         tunnel_, network.subnet);
  }

  void limit_guests(const Desired& network) {
    for (const auto& [guest, reach] : network.guests) {
      for (const Ipv4 target : reach) line("-A KLV-GUESTS -s {}/32 -d {}/32 -j RETURN", guest, target);
      line("-A KLV-GUESTS -s {}/32 -d {} -j DROP", guest, network.subnet);
    }
  }

  /// Most servers' FORWARD chain accepts whatever no rule has decided.
  void drop_the_rest(Subnet4 subnet) {
    line("-A KLV-FWD -i {} -s {} -j DROP", tunnel_, subnet);
    line("-A KLV-FWD -o {} -d {} -j DROP", tunnel_, subnet);
  }

  template <class... Args>
  void line(fmt::format_string<Args...> format, Args&&... args) {
    text_ += fmt::format(format, std::forward<Args>(args)...);
    text_ += '\n';
  }

  std::string tunnel_;
  std::optional<std::string> uplink_;
  std::string text_;
};

Result<> ensure_hook(Runner& runner, const Config& config, const Hook& hook) {
  // Gives -C and -I the same match and target, as the check finds only a rule that is specified
  // alike.
  const auto command = [&](std::vector<std::string> words) {
    if (hook.from_tunnel) words.insert(words.end(), {"-i", config.wg_interface});
    words.insert(words.end(), {"-j", hook.our_chain});
    return words;
  };
  // A failed check is taken to mean that the jump is missing. Inserting without checking would add
  // another copy on every pass.
  if (runner.run("iptables", command({"-t", hook.table, "-C", hook.built_in_chain}))) return {};
  KLV_TRY(runner.run("iptables", command({"-t", hook.table, "-I", hook.built_in_chain, "1"})));
  return {};
}

}  // namespace

std::string firewall_text(const Config& config, std::span<const Desired> networks) {
  Rules rules(config);
  rules.filter_table(networks);
  rules.nat_table(networks);
  return rules.take();
}

Result<> apply_firewall(Runner& runner, const Config& config, std::span<const Desired> networks) {
  KLV_TRY(runner.run("iptables-restore", {"--noflush"}, firewall_text(config, networks)));
  for (const Hook& hook : hooks) KLV_TRY(ensure_hook(runner, config, hook));
  return {};
}

}  // namespace klv::agent
