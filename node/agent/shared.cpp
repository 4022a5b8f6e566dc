#include "node/agent/shared.h"

#include "node/agent/logger.h"

namespace klv::agent {
namespace {

/// The networks whose logs can be read. Loading brings the node's own record in line; `grown` tells where
/// that added a change, which is not on disk yet.
std::map<NetworkId, Net> load_networks(const fs::path& state, const Identity& identity,
                                       const std::set<NetworkId>& left, std::set<NetworkId>& grown) {
  std::map<NetworkId, Net> nets;
  for (const NetDir& dir : list_net_dirs(state)) {
    if (left.contains(dir.network)) continue;
    auto log = read_log(dir.path);
    if (!log) {
      // One damaged network must not keep the others from being served.
      logger.warn(log.error().within("not serving a network whose log cannot be read").message,
                  {{"network", dir.network.to_hex()}, {"file", dir.path / "log.bin"}});
      continue;
    }
    if (!*log) continue;
    if ((*log)->network() != dir.network) {
      logger.warn("log in the wrong directory, skipped", {{"dir", dir.path}});
      continue;
    }
    const size_t stored = (*log)->size();
    Core core(identity, **std::move(log));
    if (core.log().size() != stored) grown.insert(dir.network);
    nets.emplace(dir.network, Net{std::move(core), read_meta(dir.path)});
  }
  return nets;
}

std::optional<WgPublicKey> read_wg_key(Runner& runner, const std::string& interface) {
  const auto key = WgPublicKey::from_base64(Interface(runner, interface).public_key().value_or(""));
  return key ? std::optional(*key) : std::nullopt;
}

Result<NodeCore> load_node(const Config& config, Runner& runner, std::set<NetworkId>& grown) {
  const SecretKey key = KLV_TRY(read_node_key(config.state));
  KLV_TRY(migrate(config.state));
  NodeCore node{.identity = {key, SelfInfo::parse(read_text(SelfInfo::file(config.state)).value_or(""))}};
  node.left = read_left(config.state);
  node.nets = load_networks(config.state, node.identity, node.left, grown);
  node.wg_key = read_wg_key(runner, config.wg_interface);
  node.operators = read_operators(config.state);
  node.shares = read_shares(config.state);
  return node;
}

}  // namespace

Result<std::unique_ptr<Shared>> Shared::load(Config config, Runner& runner) {
  // Taken before the logs are read, so that an import in between is seen as one.
  LogStamps stamps;
  for (const NetDir& dir : list_net_dirs(config.state)) stamps[dir.network] = LogStamp::of(dir.path);
  std::set<NetworkId> grown;
  NodeCore node = KLV_TRY(load_node(config, runner, grown));

  std::unique_ptr<Shared> shared(new Shared(std::move(config), runner, std::move(node)));
  for (const auto& [id, net] : shared->node_.nets) shared->log_stamps_[id] = stamps[id];
  for (const NetworkId& id : grown) {
    Core& core = shared->node_.nets.at(id).core;
    const auto saved = shared->save_log(id, core);
    if (saved) continue;
    // A disk that cannot take the node's record keeps the log as it is, and the record comes with the
    // network's next change.
    logger.warn(saved.error().within("write log.bin").message, {{"network", id.to_hex()}});
    auto stored = read_log(net_dir(shared->config.state, id));
    if (stored && *stored) core = Core::as_stored(shared->node_.identity, **std::move(stored));
  }
  return shared;
}

Shared::Shared(Config settings, Runner& tools, NodeCore node)
    : config(std::move(settings)), runner(tools), node_(std::move(node)) {}

void Shared::wake_tasks() {
  enforce_wake.notify();
  gossip_wake.notify();
}

}  // namespace klv::agent
