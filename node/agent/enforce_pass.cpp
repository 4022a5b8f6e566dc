#include "node/agent/enforce_pass.h"

#include <fcntl.h>

#include "node/agent/enforce.h"

namespace klv::agent {
namespace {

/// How long a restart of the fronts waits for the answers that are passing through them.
constexpr std::chrono::seconds restart_patience{5};

/// Where this is not ours to write, as in a container, it is the host's to set.
void enable_forwarding() {
  const UniqueFd setting(::open("/proc/sys/net/ipv4/ip_forward", O_WRONLY | O_CLOEXEC));
  std::ignore = write_all(setting.get(), bytes_of("1"));
}

Result<> follow_networks(Shared& shared) {
  ManagedPeers managed = KLV_TRY(ManagedPeers::load(shared.config.state));

  const std::lock_guard lock(shared.interface_mutex);
  const auto [networks, plan] =
      shared.read([](const NodeCore& node) { return std::pair(node.desired(), node.obfs_plan()); });
  if (networks.empty() && managed.peers().empty()) return {};

  KLV_TRY(enforce(shared.runner, shared.config, networks, managed));
  if (std::ranges::any_of(networks, [](const Desired& network) { return network.address.has_value(); })) {
    enable_forwarding();
  }
  return sync_obfs(shared.config, plan);
}

}  // namespace

Result<> enforce_pass(Shared& shared) {
  KLV_TRY(follow_networks(shared));
  if (!fronts_restart_owed(shared.config)) return {};
  shared.answers_in_flight.wait_until_empty(restart_patience);
  return restart_fronts(shared.runner, shared.config);
}

}  // namespace klv::agent
