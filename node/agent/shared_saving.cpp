#include "node/agent/logger.h"
#include "node/agent/shared.h"

namespace klv::agent {

bool Shared::apply() {
  const std::lock_guard tables(tables_mutex_);
  return apply_owed();
}

bool Shared::apply_owed() {
  Effects owed = locked([&](NodeCore&) { return std::exchange(owed_, {}); });

  const auto done = [](std::string_view what, Result<> step) {
    return succeeded(with_context(std::move(step), "{}", what));
  };
  std::erase_if(owed.adopted, [&](const NetworkId& id) { return done("meta", save_meta(id)); });
  std::erase_if(owed.removed,
                [&](const auto& net) { return done("remove network", tear_down(net.first, net.second)); });
  owed.left_changed = owed.left_changed && !done("left", save_left());
  owed.shares_changed = owed.shares_changed && !done("shares", save_shares());
  // Logs are saved as they are committed, and never owed.
  owed.persist.clear();

  if (owed.empty()) return true;
  locked([&](NodeCore&) { owed_.merge(std::move(owed)); });
  return false;
}

Result<> Shared::save_meta(const NetworkId& network) {
  const auto meta = read([&](const NodeCore& node) {
    const auto net = node.nets.find(network);
    return net == node.nets.end() ? std::nullopt : std::optional(net->second.meta);
  });
  if (!meta) return {};
  const fs::path dir = net_dir(config.state, network);
  KLV_TRY(make_folder(dir));
  return write_meta(dir, *meta);
}

Result<> Shared::save_log(const NetworkId& network, Core& core) {
  const fs::path dir = net_dir(config.state, network);
  // Against an import by another program, which takes the same lock.
  const UniqueFd lock = KLV_TRY(lock_net_dir(dir));

  if (LogStamp::of(dir) != stamp_of(network)) {
    const auto on_disk = read_log(dir).value_or(std::nullopt);
    if (on_disk) {
      if (const auto gained = core.merge(*on_disk); !gained)
        logger.warn(gained.error().within("merge log.bin").message);
    }
  }
  const auto unsynced = KLV_TRY(place_log(dir, core.log().to_bytes()));
  // The new log is in place: this is no longer a failure to take back, which would leave memory behind
  // the disk. Its folder is made durable again by the next save.
  if (unsynced) logger.warn(unsynced->within("log.bin is in place but its folder was not synced").message);
  record_stamp(network, LogStamp::of(dir));
  return {};
}

Result<> Shared::tear_down(const NetworkId& network, const std::optional<InterfaceAddress>& address) {
  if (read([&](const NodeCore& node) { return node.nets.contains(network); })) return {};  // Adopted again.
  if (address) {
    const std::lock_guard lock(interface_mutex);
    succeeded(
        with_context(Interface(runner, config.wg_interface).remove_address(*address), "remove address"));
  }
  // Gone before enforcement looks, this costs the other networks no restart of the fronts.
  std::error_code ignored;
  fs::remove(obfs_file(config.etc, network), ignored);

  // The file watcher would serve a directory that stayed.
  KLV_TRY(remove_durably(net_dir(config.state, network)));
  const std::lock_guard stamps(stamps_mutex_);
  log_stamps_.erase(network);
  return {};
}

Result<> Shared::save_left() {
  const UniqueFd lock = KLV_TRY(lock_exclusive(config.state));
  return write_left(config.state, read([](const NodeCore& node) { return node.left; }));
}

Result<> Shared::save_shares() {
  return write_shares(config.state, read([](const NodeCore& node) { return node.shares; }));
}

std::mutex& Shared::commit_lock(const NetworkId& network) { return commit_line(network).mutex; }

Shared::CommitLine& Shared::commit_line(const NetworkId& network) {
  const std::lock_guard lock(commits_mutex_);
  std::unique_ptr<CommitLine>& line = commits_[network];
  if (!line) line = std::make_unique<CommitLine>();
  return *line;
}

std::optional<LogStamp> Shared::stamp_of(const NetworkId& network) {
  const std::lock_guard lock(stamps_mutex_);
  const auto stamp = log_stamps_.find(network);
  return stamp == log_stamps_.end() ? std::nullopt : stamp->second;
}

void Shared::record_stamp(const NetworkId& network, std::optional<LogStamp> stamp) {
  const std::lock_guard lock(stamps_mutex_);
  log_stamps_[network] = stamp;
}

}  // namespace klv::agent
