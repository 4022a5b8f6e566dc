#pragma once

#include "core/proto/operator_request.h"
#include "node/agent/core.h"
#include "node/agent/desired.h"
#include "node/agent/obfs_files.h"

namespace klv::agent {

/// One served network.
struct Net {
  Core core;
  Meta meta;
};

/// All that the agent knows, and the one entry for every request. It touches no file, socket or process:
/// what it changes is in force at once, and reported in `Effects`.
struct NodeCore {
  Identity identity;
  /// The interface's key, if it could be read at the start.
  std::optional<WgPublicKey> wg_key;
  std::vector<PublicKey> operators;
  std::map<NetworkId, Net> nets;
  Shares shares;
  std::set<NetworkId> left;

  Answer handle(const Request& request, UnixTime now);

  /// False where the answer to this path does not depend on the body.
  bool has_route(std::string_view path) const;
  /// The served network whose prefix the path carries.
  std::optional<NetworkId> network_of(std::string_view path) const;
  /// The network that a request syncs, if it is a sync.
  std::optional<NetworkId> synced_by(const Request& request) const;

  /// Begins to serve the log's network.
  Effects serve(netstate::Log log, Meta meta);

  /// Null if the network is not served.
  Net* find(const NetworkId& network);

  /// The node's own networks first, then the adopted ones, each from old to new. That is who wins a
  /// WireGuard key that two of them list.
  std::vector<Desired> desired() const;
  ObfsPlan obfs_plan() const;
};

}  // namespace klv::agent
