#pragma once

#include <functional>
#include <mutex>
#include <variant>

#include "node/agent/gauge.h"
#include "node/agent/log_files.h"
#include "node/agent/node_core.h"
#include "node/agent/wakeup.h"

namespace klv::agent {

/// What the agent's connections and background tasks have in common: the `NodeCore` behind its lock, and the
/// duty to keep the disk in step with it.
///
/// Locks are taken in this order: the disk's, `interface_mutex`, the node's.
class Shared {
 public:
  /// Reads all that the node keeps on disk, and saves every log once.
  static Result<std::unique_ptr<Shared>> load(Config config, Runner& runner);

  /// Runs `look` under the node's lock. What it returns must not point into the node.
  auto read(std::invocable<const NodeCore&> auto look) const {
    const std::lock_guard lock(node_mutex_);
    return look(node_);
  }

  /// Runs `change` under the node's lock. If it had effects, they are applied and the tasks are woken.
  void update(const std::function<Effects(NodeCore&)>& change);

  /// A success is answered only once what it changed is on disk. A change that cannot be saved is taken
  /// back, and answered 500, so that the same request can be made again.
  Response handle(const Request& request);

  /// Carries out the effects that are owed. False if any failed: those are logged, and stay owed.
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

  /// What a request found, so that its change can be taken back.
  struct Attempt {
    /// The served network that the request is for.
    std::optional<NetworkId> network;
    /// A sync's answer rests on all that the node has of that network.
    bool is_sync = false;
    std::vector<Hash> heads;
    Shares shares;
    std::set<NetworkId> left;
    /// Owed before the request.
    Effects owed;
    Effects effects;
  };

  Shared(Config settings, Runner& tools, NodeCore node);

  auto locked(std::invocable<NodeCore&> auto use) {
    const std::lock_guard lock(node_mutex_);
    return use(node_);
  }
  bool serves(const NetworkId& network) const;

  /// Runs `change` under the node's lock, and says whether it had effects. They are then owed.
  bool record(const std::function<Effects(NodeCore&)>& change);

  /// Decodes and verifies what a sync brings with the lock released between steps. Gives the answer, or
  /// the upload that the sync is then to take in.
  std::variant<Answer, Upload> prepare(const NetworkId& network, const Request& request, UnixTime now);
  Attempt begin(const NodeCore& node, const Request& request) const;
  static void end(Attempt& attempt, const Effects& effects);
  /// Whether the disk still lacks something of what the attempt changed.
  bool is_owed(const Attempt& attempt) const;
  /// Takes the attempt's change back, but keeps what others changed meanwhile.
  void undo(const Attempt& attempt);
  void wake_tasks();

  // The steps of `apply`, which holds the disk's lock.
  Result<> save_meta(const NetworkId& network);
  Result<> persist(const NetworkId& network);
  Result<> tear_down(const NetworkId& network, const std::optional<InterfaceAddress>& address);
  Result<> save_left();
  Result<> save_shares();

  /// Records the log in `dir` as a change, if somebody else has written it.
  bool take_in(const NetDir& dir);

  mutable std::mutex node_mutex_;
  NodeCore node_;
  /// Recorded under the same lock as the change itself, so that nobody sees a change that is neither on disk
  /// nor owed.
  Effects owed_;

  std::mutex disk_mutex_;
  /// The log files as the agent last wrote them or took them in. Any other was written by someone else.
  LogStamps log_stamps_;
};

}  // namespace klv::agent
