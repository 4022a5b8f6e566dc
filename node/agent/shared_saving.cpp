#include "node/agent/logger.h"
#include "node/agent/shared.h"

namespace klv::agent {
namespace {

bool gains_from(const netstate::Log& on_disk, Core& core) {
  const Result<bool> gained = core.merge(on_disk);
  if (!gained) logger.warn(gained.error().within("merge log.bin").message);
  return gained.value_or(false);
}

}  // namespace

bool Shared::apply() {
  const std::lock_guard disk(disk_mutex_);
  Effects owed = locked([&](NodeCore&) { return std::exchange(owed_, {}); });

  const auto done = [](std::string_view what, Result<> step) {
    return succeeded(with_context(std::move(step), "{}", what));
  };
  std::erase_if(owed.adopted, [&](const NetworkId& id) { return done("meta", save_meta(id)); });
  std::erase_if(owed.persist, [&](const NetworkId& id) { return done("write log.bin", persist(id)); });
  std::erase_if(owed.removed,
                [&](const auto& net) { return done("remove network", tear_down(net.first, net.second)); });
  owed.left_changed = owed.left_changed && !done("left", save_left());
  owed.shares_changed = owed.shares_changed && !done("shares", save_shares());

  if (owed.empty()) return true;
  record([&](NodeCore&) { return std::move(owed); });
  return false;
}

Result<> Shared::save_meta(const NetworkId& network) {
  const auto meta = locked([&](NodeCore& node) {
    const Net* net = node.find(network);
    return net ? std::optional(net->meta) : std::nullopt;
  });
  if (!meta) return {};
  const fs::path dir = net_dir(config.state, network);
  KLV_TRY(make_folder(dir));
  return write_meta(dir, *meta);
}

Result<> Shared::persist(const NetworkId& network) {
  if (!serves(network)) return {};
  const fs::path dir = net_dir(config.state, network);
  const UniqueFd lock = KLV_TRY(lock_net_dir(dir));

  const bool written_by_another = LogStamp::of(dir) != log_stamps_[network];
  const auto on_disk = written_by_another ? read_log(dir).value_or(std::nullopt) : std::nullopt;
  const auto bytes = locked([&](NodeCore& node) -> std::optional<Bytes> {
    Net* net = node.find(network);
    if (!net) return std::nullopt;
    if (on_disk && gains_from(*on_disk, net->core)) wake_tasks();
    return net->core.log().to_bytes();
  });
  if (!bytes) return {};

  KLV_TRY(write_log(dir, *bytes));
  log_stamps_[network] = LogStamp::of(dir);
  return {};
}

Result<> Shared::tear_down(const NetworkId& network, const std::optional<InterfaceAddress>& address) {
  if (serves(network)) return {};  // It has been adopted again since.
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

bool Shared::serves(const NetworkId& network) const {
  return read([&](const NodeCore& node) { return node.nets.contains(network); });
}

}  // namespace klv::agent
