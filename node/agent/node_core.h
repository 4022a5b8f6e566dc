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

/// Who may have room for a body larger than any that strangers are given, as the path tells before the
/// body is read.
struct BodyRoom {
  enum class Kind : uint8_t {
    /// Answered alike whatever the body: it is not kept.
    none,
    /// A small body at most.
    small,
    /// A sync, which may upload: its signed head tells whether its signer may.
    upload,
    /// An adoption through a share that is open: only its holder knows the path.
    adoption,
  };
  Kind kind = Kind::none;
  /// The network of an upload, or the share of an adoption.
  std::variant<std::monostate, NetworkId, std::string> whose;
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
  BodyRoom body_room(std::string_view path, UnixTime now) const;
  /// Whether that key may upload changes to that network: not a guest, nor a stranger. Otherwise the
  /// answer that it gets.
  std::optional<Response> refuses_upload(const NetworkId& network, const proto::Credentials& credentials,
                                         UnixTime now) const;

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
