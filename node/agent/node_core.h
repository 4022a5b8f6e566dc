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

/// What a request may change, as its path tells before anything else is looked at.
struct Target {
  enum class Kind : uint8_t {
    /// Its answer changes nothing.
    nothing,
    join,
    sync,
    /// An operator's request: the node's own tables, through one of its networks.
    tables,
    /// Through a stored share.
    adoption,
  };
  Kind kind = Kind::nothing;
  /// The network of a join, a sync or an operator's request.
  std::optional<NetworkId> network;
  /// The share of an adoption.
  std::string share;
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
  Target target_of(const Request& request) const;
  BodyRoom body_room(std::string_view path, UnixTime now) const;
  /// Whether that key may upload changes to that network: not a guest, nor a stranger. Otherwise the
  /// answer that it gets.
  std::optional<Response> refuses_upload(const NetworkId& network, const proto::Credentials& credentials,
                                         UnixTime now) const;

  /// Begins to serve the core's network.
  Effects serve(Core core, Meta meta);

  /// Null if the network is not served.
  Net* find(const NetworkId& network);

  /// The node's own networks first, then the adopted ones, each from old to new. That is who wins a
  /// WireGuard key that two of them list.
  std::vector<Desired> desired() const;
  ObfsPlan obfs_plan() const;
};

}  // namespace klv::agent
