/*
 * Brings the WireGuard interface and the firewall in line with what the networks want together.
 * Peers are merged, compared with the interface and the stored record of managed peers, and turned
 * into a plan. New peers go on record before they are set, and the record is stored again
 * afterwards with what really took effect. Peers added by hand are known by their absence from
 * that record.
 */
#include "node/agent/enforce.h"

#include "node/agent/firewall.h"
#include "node/agent/logger.h"

namespace klv::agent {
namespace {

struct WantedPeer {
  Ipv4 address;
  bool is_guest = false;
};

using WantedPeers = std::map<WgPublicKey, WantedPeer>;

WantedPeers union_peers(std::span<const Desired> networks) {
  WantedPeers wanted;
  for (const Desired& network : networks) {
    for (const auto& [key, address] : network.peers) {
      // The first network in the span wins, so the order of the networks decides which address a
      // shared key gets.
      if (!wanted.try_emplace(key, address, network.guests.contains(address)).second) {
        logger.warn("the same WireGuard key in two networks; keeping the first", {{"key", key.to_base64()}});
      }
    }
  }
  return wanted;
}

struct PeerPlan {
  Peers members_to_set;
  Peers guests_to_set;
  std::vector<WgPublicKey> to_remove;
  /// The managed peers that are still wanted or still on the interface.
  Peers managed;
};

PeerPlan plan_peers(const WantedPeers& wanted, const CurrentPeers& current, const Peers& managed) {
  PeerPlan plan;
  for (const auto& [key, peer] : wanted) {
    const auto present = current.find(key);
    if (present != current.end() && (!managed.contains(key) || present->second == peer.address)) continue;
    (peer.is_guest ? plan.guests_to_set : plan.members_to_set).emplace(key, peer.address);
  }
  for (const auto& [key, address] : managed) {
    // Neither wanted nor on the interface, so there is nothing to remove and the record can forget
    // it.
    if (!wanted.contains(key) && !current.contains(key)) continue;
    plan.managed.emplace(key, address);
    if (!wanted.contains(key)) plan.to_remove.push_back(key);
  }
  return plan;
}

/// A peer on the interface that is not on record would pass for one added by hand, and never be removed. So
/// new peers are recorded before they are set, and are dropped from the plan if they cannot be.
Result<> claim_new_peers(PeerPlan& plan, ManagedPeers& managed) {
  Peers claimed = plan.managed;
  for (const Peers* peers : {&plan.members_to_set, &plan.guests_to_set}) {
    // `insert` does not overwrite, so a peer that moves keeps its old address on record until it
    // has been set.
    claimed.insert(peers->begin(), peers->end());
  }
  const Result<> stored = managed.store(std::move(claimed));
  for (Peers* peers : {&plan.members_to_set, &plan.guests_to_set}) {
    // If storing failed, peers already on record stay in the plan, since they can still be removed
    // later.
    std::erase_if(*peers, [&](const auto& peer) { return !managed.peers().contains(peer.first); });
  }
  return stored;
}

void set_peers(Interface& interface, const Peers& peers, Peers& managed) {
  for (const auto& [key, address] : peers) {
    if (succeeded(interface.set_peer(key, address))) managed[key] = address;
  }
}

void remove_peers(Interface& interface, std::span<const WgPublicKey> keys, Peers& managed) {
  for (const WgPublicKey& key : keys) {
    // A peer whose removal fails stays on record, so the next pass tries again.
    if (succeeded(interface.remove_peer(key))) managed.erase(key);
  }
}

std::vector<InterfaceAddress> addresses_of(std::span<const Desired> networks) {
  std::vector<InterfaceAddress> addresses;
  for (const Desired& network : networks) {
    if (network.address) addresses.push_back(*network.address);
  }
  return addresses;
}

// The order matters: a failure to add the addresses or apply the firewall returns before new
// guests are set, while members are already served by then.
Result<> carry_out(PeerPlan& plan, Runner& runner, const Config& config, std::span<const Desired> networks) {
  Interface interface(runner, config.wg_interface);
  set_peers(interface, plan.members_to_set, plan.managed);
  remove_peers(interface, plan.to_remove, plan.managed);
  KLV_TRY(interface.add_addresses(addresses_of(networks)));
  KLV_TRY(apply_firewall(runner, config, networks));
  // Until its rules are in force, a guest would be as good as a member.
  set_peers(interface, plan.guests_to_set, plan.managed);
  return {};
}

}  // namespace

Result<> enforce(Runner& runner, const Config& config, std::span<const Desired> networks,
                 ManagedPeers& managed) {
  const WantedPeers wanted = union_peers(networks);
  // If the interface cannot be read, the pass ends before it changes anything.
  const CurrentPeers current = KLV_TRY(Interface(runner, config.wg_interface).peers());
  PeerPlan plan = plan_peers(wanted, current, managed.peers());

  const Result<> claimed = claim_new_peers(plan, managed);
  const Result<> carried_out = carry_out(plan, runner, config, networks);
  // Stored before the errors are returned, because a pass that failed halfway may have set or
  // removed peers. A new peer that could not be set drops off the record here.
  const Result<> recorded = managed.store(std::move(plan.managed));
  KLV_TRY(carried_out);
  KLV_TRY(claimed);
  return recorded;
}

}  // namespace klv::agent
