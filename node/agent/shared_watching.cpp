#include "node/agent/logger.h"
#include "node/agent/shared.h"

namespace klv::agent {
namespace {

Effects merge_into(Net& net, const netstate::Log& log) {
  if (const auto merged = net.core.merge(log)) {
    logger.info("log.bin changed on disk, merged");
  } else {
    logger.warn(merged.error().within("log.bin").message);
  }
  return {.persist = {log.network()}};
}

Effects serve_imported(NodeCore& node, netstate::Log log, Meta meta) {
  if (meta.since == 0) meta.since = unix_now();
  logger.info("now serving an imported network", {{"network", log.network().to_hex()}});
  return node.serve(std::move(log), meta);
}

}  // namespace

void Shared::watch_files() {
  std::vector<PublicKey> operators = read_operators(config.state);
  locked([&](NodeCore& node) { node.operators = std::move(operators); });

  bool changed = false;
  for (const NetDir& dir : list_net_dirs(config.state)) changed |= take_in(dir);
  apply();
  if (changed) wake_tasks();
}

bool Shared::take_in(const NetDir& dir) {
  const std::lock_guard disk(disk_mutex_);
  const auto stamp = LogStamp::of(dir.path);
  if (!stamp || stamp == log_stamps_[dir.network]) return false;

  auto stored = read_log(dir.path);
  if (!stored) logger.warn(stored.error().within("log.bin").message);
  if (!stored || !*stored || (*stored)->network() != dir.network) return false;
  netstate::Log log = **std::move(stored);
  const Meta meta = read_meta(dir.path);

  log_stamps_[dir.network] = stamp;
  return record([&](NodeCore& node) {
    if (Net* net = node.find(dir.network)) return merge_into(*net, log);
    const bool is_being_torn_down = owed_.removed.contains(dir.network);
    return is_being_torn_down ? Effects() : serve_imported(node, std::move(log), meta);
  });
}

}  // namespace klv::agent
