#include "node/agent/logger.h"
#include "node/agent/shared.h"

namespace klv::agent {

void Shared::watch_files() {
  std::vector<PublicKey> operators = read_operators(config.state);
  locked([&](NodeCore& node) { node.operators = std::move(operators); });

  bool changed = false;
  for (const NetDir& dir : list_net_dirs(config.state)) changed |= take_in(dir);
  apply();
  if (changed) wake_tasks();
}

bool Shared::take_in(const NetDir& dir) {
  const auto stamp = LogStamp::of(dir.path);
  if (!stamp || stamp == stamp_of(dir.network)) return false;
  const bool is_served = read([&](const NodeCore& node) { return node.nets.contains(dir.network); });
  return is_served ? merge_from(dir, *stamp) : serve_from(dir, *stamp);
}

bool Shared::merge_from(const NetDir& dir, const LogStamp& stamp) {
  const std::lock_guard commit_lock(this->commit_lock(dir.network));
  // A commit may have written the file meanwhile.
  if (stamp != LogStamp::of(dir.path) || stamp == stamp_of(dir.network)) return false;
  const auto stored = read_log(dir.path);
  if (!stored) logger.warn(stored.error().within("log.bin").message, {{"network", dir.network.to_hex()}});
  if (!stored || !*stored || (*stored)->network() != dir.network) return false;

  const auto answer = commit(dir.network, [&](Core& core) {
    const auto merged = core.merge(**stored);
    if (!merged) logger.warn(merged.error().within("log.bin").message);
    if (!merged || !*merged) return Answer();
    logger.info("log.bin changed on disk, merged");
    return Answer{{}, {.persist = {dir.network}}};
  });
  // Nothing new: the file is taken in as it is.
  if (answer && answer->effects.persist.empty() && answer->response.status != 500)
    record_stamp(dir.network, stamp);
  return answer && !answer->effects.persist.empty();
}

bool Shared::serve_from(const NetDir& dir, const LogStamp& stamp) {
  const std::lock_guard tables(tables_mutex_);
  const std::lock_guard commit_lock(this->commit_lock(dir.network));
  const bool is_owed_away = read([&](const NodeCore& node) {
    return node.nets.contains(dir.network) || owed_.removed.contains(dir.network);
  });
  if (is_owed_away || stamp != LogStamp::of(dir.path)) return false;
  auto stored = read_log(dir.path);
  if (!stored) logger.warn(stored.error().within("log.bin").message, {{"network", dir.network.to_hex()}});
  if (!stored || !*stored || (*stored)->network() != dir.network) return false;

  Meta meta = read_meta(dir.path);
  if (meta.since == 0) meta.since = unix_now();
  const Identity identity = read([](const NodeCore& node) { return node.identity; });
  Core core(identity, **stored);
  record_stamp(dir.network, stamp);
  if (const auto saved = save_log(dir.network, core); !saved) {
    // What is on disk is served as it is, and the node's own record comes with the next change.
    logger.warn(saved.error().within("write log.bin").message, {{"network", dir.network.to_hex()}});
    core = Core::as_stored(identity, **std::move(stored));
  }
  logger.info("now serving an imported network", {{"network", dir.network.to_hex()}});
  locked([&](NodeCore& node) {
    Effects effects = node.serve(std::move(core), meta);
    effects.persist.clear();
    owed_.merge(std::move(effects));
  });
  return true;
}

}  // namespace klv::agent
