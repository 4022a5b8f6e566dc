#pragma once

#include <functional>
#include <mutex>

#include "node/agent/gauge.h"
#include "node/agent/log_files.h"
#include "node/agent/node_core.h"
#include "node/agent/wakeup.h"

namespace klv::agent {

/// What the agent's connections and background tasks have in common: the `NodeCore` behind its lock, and the
/// duty to keep the disk in step with it.
///
/// A network's core is changed only by a commit, which holds that network's commit lock from taking a change
/// in until the end of its save, and puts the changed copy in place only once it is on disk. So memory holds
/// exactly what the disk does, requests to one network are taken in one at a time, and other networks go on
/// meanwhile. The node's own tables (its networks, shares and left networks) change one request at a time
/// too, under the tables' lock.
///
/// Locks are taken in this order: the tables', a network's commit lock, `interface_mutex`, the node's, the
/// log stamps'.
class Shared {
 public:
  /// Reads all that the node keeps on disk. A network whose log cannot be read is left out, and the others
  /// are served.
  static Result<std::unique_ptr<Shared>> load(Config config, Runner& runner);

  /// Runs `look` under the node's lock. What it returns must not point into the node.
  auto read(std::invocable<const NodeCore&> auto look) const {
    const std::lock_guard lock(node_mutex_);
    return look(node_);
  }

  /// A success is answered only once what it changed is on disk. A request that is refused, or whose change
  /// cannot be saved, leaves the node as it was.
  Response handle(const Request& request);

  /// Takes in what another node sent of a network, a change list in its wire form, as an upload is taken in.
  /// True if it added anything.
  Result<bool> take_in(const NetworkId& network, ByteView change_list);

  /// Carries out what is owed of the node's tables. False if any failed: those are logged, and stay owed.
  bool apply();

  /// One pass of the file watcher: takes in the operators and the logs that other programs have written, and
  /// tries again whatever could not be saved.
  void watch_files();

  const Config config;
  Runner& runner;
  Wakeup enforce_wake;
  Wakeup gossip_wake;
  /// Held from deciding what the interface should look like until it does, so that a pass of enforcement
  /// cannot put back the address of a network that was torn down meanwhile.
  std::mutex interface_mutex;
  /// The successes that are on their way through the fronts, which a restart would cut off.
  Gauge answers_in_flight;

 private:
  using LogStamps = std::map<NetworkId, std::optional<LogStamp>>;
  using Change = std::function<Answer(Core&)>;
  struct Tables;

  Shared(Config settings, Runner& tools, NodeCore node);

  auto locked(std::invocable<NodeCore&> auto use) {
    const std::lock_guard lock(node_mutex_);
    return use(node_);
  }
  /// The answer of a request that changes nothing.
  Response answer_in_place(const Request& request, UnixTime now);
  std::mutex& commit_lock(const NetworkId& network);

  Response join(const NetworkId& network, const Request& request, UnixTime now);
  Response sync(const NetworkId& network, const Request& request, UnixTime now);
  Response change_tables(const NetworkId& network, const Request& request, UnixTime now);
  Response adopt(const std::string& share, const Request& request, UnixTime now);

  /// Runs `change` on a copy of the network's core, and puts the copy in place if it changed and its log is
  /// then on disk; a change that cannot be saved is answered 500. The caller holds the network's commit
  /// lock. Nothing if the network is not served.
  std::optional<Answer> commit(const NetworkId& network, const Change& change);
  /// Only a commit changes a core, so a caller that holds the network's commit lock can read the core that
  /// this points to without the node's lock, while others read it too. Null if the network is not served.
  const Core* live_core(const NetworkId& network) const;
  /// Writes the core's log, with whatever another program wrote there since the agent last did.
  Result<> save_log(const NetworkId& network, Core& core);
  void wake_tasks();

  // The steps of `apply`, which holds the tables' lock.
  Result<> save_meta(const NetworkId& network);
  Result<> tear_down(const NetworkId& network, const std::optional<InterfaceAddress>& address);
  Result<> save_left();
  Result<> save_shares();
  bool apply_owed();

  /// Serves or merges the log in `dir`, if somebody else has written it. True if that changed anything.
  bool take_in(const NetDir& dir);
  bool merge_from(const NetDir& dir, const LogStamp& stamp);
  bool serve_from(const NetDir& dir, const LogStamp& stamp);

  std::optional<LogStamp> stamp_of(const NetworkId& network);
  void record_stamp(const NetworkId& network, std::optional<LogStamp> stamp);

  std::mutex tables_mutex_;

  /// What the commits to one network share, each while it holds `mutex`.
  struct CommitLine {
    std::mutex mutex;
    /// The core as it was before the last commit. The next commit brings it up to date and changes it, which
    /// costs what that commit added, where copying the core would cost all of the log.
    std::optional<Core> spare;
  };
  CommitLine& commit_line(const NetworkId& network);
  std::mutex commits_mutex_;
  std::map<NetworkId, std::unique_ptr<CommitLine>> commits_;

  mutable std::mutex node_mutex_;
  NodeCore node_;
  /// What of the node's tables is still to reach the disk, recorded under the node's lock.
  Effects owed_;

  std::mutex stamps_mutex_;
  /// The log files as the agent last wrote them or took them in. Any other was written by someone else.
  LogStamps log_stamps_;
};

}  // namespace klv::agent
