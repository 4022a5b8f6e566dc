/*
 * Keeps each network's log in a folder named after its id, and brings logs in from an import or
 * from the old place directly in the state folder. A log that is already stored is merged with,
 * not replaced, and this happens under the lock of its folder so that no writer loses another's
 * changes. An import also holds the lock of the state folder, taken before the network's own;
 * migrate has released its lock by then.
 */
#include "node/agent/log_files.h"

#include <sys/stat.h>

#include "node/agent/adoption.h"
#include "node/agent/logger.h"

namespace klv::agent {
namespace {

using netstate::Log;

fs::path networks_dir(const fs::path& state) { return state / "networks"; }
fs::path log_file(const fs::path& dir) { return dir / "log.bin"; }

Result<> move_file(const fs::path& from, const fs::path& to) {
  if (::rename(from.c_str(), to.c_str()) < 0) return fail_errno();
  // The new name is forced to disk before the removal of the old one. The rename itself needs both
  // paths on one file system.
  KLV_TRY(sync_folder(to.parent_path()));
  return sync_folder(from.parent_path());
}

/// The subnet of the network that is stored in `dir`, if one can be read there.
std::optional<Subnet4> stored_subnet(const fs::path& dir) {
  // A log that is absent, unreadable or without a state yields no subnet, and so does not stand in
  // the way of an import.
  const auto log = read_log(dir);
  if (!log || !*log || !(*log)->state()) return std::nullopt;
  return (*log)->state()->subnet;
}

Result<> check_subnet_is_free(const fs::path& state, const Log& log, const std::set<NetworkId>& left) {
  if (!log.state()) return {};
  for (const NetDir& dir : list_net_dirs(state)) {
    // The network's own earlier log would always clash with it, and one that was left has given
    // its subnet up.
    if (dir.network == log.network() || left.contains(dir.network)) continue;
    const auto subnet = stored_subnet(dir.path);
    if (subnet && subnet->overlaps(log.state()->subnet)) return fail("import: {}", subnet_clash);
  }
  return {};
}

}  // namespace

fs::path net_dir(const fs::path& state, const NetworkId& network) {
  return networks_dir(state) / network.to_hex();
}

std::vector<NetDir> list_net_dirs(const fs::path& state) {
  std::vector<NetDir> dirs;
  // A folder that cannot be listed, as before the first import, counts as empty. Names that are
  // not network ids are passed over.
  for (const std::string& name : list_folder(networks_dir(state)).value_or(std::vector<std::string>())) {
    if (const auto network = NetworkId::from_hex(name)) {
      dirs.emplace_back(*network, networks_dir(state) / name);
    }
  }
  return dirs;
}

Result<UniqueFd> lock_net_dir(const fs::path& dir) {
  // The folder itself is what gets locked, so it has to exist first. The caller keeps the returned
  // descriptor for as long as it needs the lock.
  KLV_TRY(make_folder(dir));
  return lock_exclusive(dir);
}

Result<std::optional<Log>> read_log(const fs::path& dir) {
  const auto content = KLV_TRY(read_text_if_present(log_file(dir)));
  // Empty means that there is no file. A damaged log is an error instead, so that a caller does
  // not take it for absent and write over it.
  if (!content) return std::nullopt;
  return KLV_TRY(with_context(Log::from_bytes(bytes_of(*content)), "log.bin"));
}

Result<> write_log(const fs::path& dir, ByteView bytes) { return write_atomic(log_file(dir), bytes); }

Result<std::optional<Error>> place_log(const fs::path& dir, ByteView bytes) {
  return replace_file(log_file(dir), bytes);
}

std::optional<LogStamp> LogStamp::of(const fs::path& dir) {
  struct stat status;
  if (::stat(log_file(dir).c_str(), &status) < 0) return std::nullopt;
  const UnixTime seconds = std::max<time_t>(status.st_mtim.tv_sec, 0);
  // A file renamed into place has another inode, so a replacement shows even if time and size are
  // equal.
  return LogStamp{seconds, status.st_mtim.tv_nsec, status.st_ino, status.st_size};
}

Result<std::optional<NetworkId>> migrate(const fs::path& state) {
  const auto old = KLV_TRY(read_log(state));
  if (!old) return std::nullopt;
  const fs::path dir = net_dir(state, old->network());
  const UniqueFd lock = KLV_TRY(lock_net_dir(dir));

  // The old log is set aside only once the merged one is saved. If either step fails, the next
  // call still finds it.
  if (auto stored = KLV_TRY(read_log(dir))) {
    stored->insert_all(old->missing({}));
    KLV_TRY(write_log(dir, stored->to_bytes()));
    KLV_TRY(move_file(log_file(state), state / "log.bin.v1"));
  } else {
    const UnixTime written = LogStamp::of(state).value_or(LogStamp()).seconds;
    // Written before the log arrives. After a failure in between, the old log is still in its
    // place and the next call comes through here again. `since` is the time of the old file, or
    // now if that is not above zero.
    KLV_TRY(write_meta(dir, {.since = written > 0 ? written : unix_now()}));
    KLV_TRY(move_file(log_file(state), log_file(dir)));
  }
  logger.info("moved the v1 log to the v2 layout", {{"network", old->network().to_hex()}});
  return old->network();
}

Result<size_t> import_log(const fs::path& state, ByteView bytes) {
  Log log = KLV_TRY(with_context(Log::from_bytes(bytes), "import"));
  // Comes first, so that a log in the old place is counted in the subnet check and merged with.
  KLV_TRY(migrate(state));
  KLV_TRY(make_folder(state));
  // Makes the check and the write one step. Otherwise two imports of different networks with the
  // same subnet could both find it free.
  const UniqueFd state_lock = KLV_TRY(lock_exclusive(state));

  const fs::path dir = net_dir(state, log.network());
  std::set<NetworkId> left = read_left(state);
  // The log of a network that was left may still be on disk, but its subnet may have been taken
  // since, so it is checked like a new one.
  const bool is_served = LogStamp::of(dir) && !left.contains(log.network());
  if (!is_served) KLV_TRY(check_subnet_is_free(state, log, left));

  const UniqueFd dir_lock = KLV_TRY(lock_net_dir(dir));
  if (auto stored = KLV_TRY(read_log(dir))) {
    stored->insert_all(log.missing({}));
    log = *std::move(stored);
  } else {
    KLV_TRY(write_meta(dir, {.since = unix_now()}));
  }
  KLV_TRY(write_log(dir, log.to_bytes()));
  // Comes last, so that a failed import leaves the network marked as left.
  if (left.erase(log.network()) > 0) KLV_TRY(write_left(state, left));
  return log.size();
}

}  // namespace klv::agent
