#pragma once

#include "core/netstate/log.h"
#include "node/agent/state_files.h"

// Each network has a directory that holds its log. Several processes write logs, so whoever does holds the
// directory's lock from reading the old log to writing the new one.

namespace klv::agent {

fs::path net_dir(const fs::path& state, const NetworkId& network);

struct NetDir {
  NetworkId network;
  fs::path path;
};

/// Those that are named after a network; none if they cannot be listed.
std::vector<NetDir> list_net_dirs(const fs::path& state);

/// Makes the directory if need be, and waits for its lock.
Result<UniqueFd> lock_net_dir(const fs::path& dir);

/// Nothing if the directory has no log.
Result<std::optional<netstate::Log>> read_log(const fs::path& dir);
/// `bytes` are a log's file form.
Result<> write_log(const fs::path& dir, ByteView bytes);
/// The same, for a caller that must know what a failure left behind: see `replace_file`.
Result<std::optional<Error>> place_log(const fs::path& dir, ByteView bytes);

/// Tells whether a log file is still the one that was seen before. The time alone would not: two writes can
/// fall within one tick of the file system's clock.
struct LogStamp {
  UnixTime seconds = 0;
  long nanoseconds = 0;
  uint64_t inode = 0;
  int64_t size = 0;

  /// Nothing if the directory has no log that can be looked at.
  static std::optional<LogStamp> of(const fs::path& dir);

  bool operator==(const LogStamp&) const = default;
};

/// Moves a log from the top of the state directory, where a server of a single network kept it, to its
/// network's directory. Returns that network, if there was such a log.
Result<std::optional<NetworkId>> migrate(const fs::path& state);

/// Merges a log, in its file form, into the stored log of its network, and returns how many changes that then
/// has. A running agent takes the result in within a pass of its file watcher.
Result<size_t> import_log(const fs::path& state, ByteView bytes);

}  // namespace klv::agent
