#include "node/agent/shared.h"

#include "node/agent/logger.h"

namespace klv::agent {
namespace {

Result<std::map<NetworkId, Net>> load_networks(const fs::path& state, const Identity& identity,
                                               const std::set<NetworkId>& left) {
  std::map<NetworkId, Net> nets;
  for (const NetDir& dir : list_net_dirs(state)) {
    if (left.contains(dir.network)) continue;
    auto log = KLV_TRY(read_log(dir.path));
    if (!log) continue;
    if (log->network() != dir.network) {
      logger.warn("log in the wrong directory, skipped", {{"dir", dir.path}});
      continue;
    }
    nets.emplace(dir.network, Net{Core(identity, *std::move(log)), read_meta(dir.path)});
  }
  return nets;
}

std::optional<WgPublicKey> read_wg_key(Runner& runner, const std::string& interface) {
  const auto key = WgPublicKey::from_base64(Interface(runner, interface).public_key().value_or(""));
  return key ? std::optional(*key) : std::nullopt;
}

Result<NodeCore> load_node(const Config& config, Runner& runner) {
  const SecretKey key = KLV_TRY(read_node_key(config.state));
  KLV_TRY(migrate(config.state));
  NodeCore node{.identity = {key, SelfInfo::parse(read_text(SelfInfo::file(config.state)).value_or(""))}};
  node.left = read_left(config.state);
  node.nets = KLV_TRY(load_networks(config.state, node.identity, node.left));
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
  NodeCore node = KLV_TRY(load_node(config, runner));

  std::unique_ptr<Shared> shared(new Shared(std::move(config), runner, std::move(node)));
  for (const auto& [id, net] : shared->node_.nets) {
    shared->log_stamps_[id] = stamps[id];
    shared->owed_.persist.insert(id);
  }
  shared->apply();
  return shared;
}

Shared::Shared(Config settings, Runner& tools, NodeCore node)
    : config(std::move(settings)), runner(tools), node_(std::move(node)) {}

void Shared::update(const std::function<Effects(NodeCore&)>& change) {
  if (!record(change)) return;
  apply();
  wake_tasks();
}

bool Shared::record(const std::function<Effects(NodeCore&)>& change) {
  const std::lock_guard lock(node_mutex_);
  Effects effects = change(node_);
  if (effects.empty()) return false;
  owed_.merge(std::move(effects));
  return true;
}

void Shared::wake_tasks() {
  enforce_wake.notify();
  gossip_wake.notify();
}

}  // namespace klv::agent
