#pragma once

#include <map>
#include <set>

#include "core/base/files.h"
#include "core/base/unix_time.h"
#include "core/crypto/signing.h"
#include "core/netstate/ids.h"

// The small files in the state directory. Readers that cannot fail take an unreadable file for an empty one,
// and pass over what they cannot parse.

namespace klv::agent {

using netstate::NetworkId;

inline fs::path node_key_file(const fs::path& state) { return state / "node.key"; }
Result<SecretKey> read_node_key(const fs::path& state);

/// The keys that may share this server with other networks.
std::vector<PublicKey> read_operators(const fs::path& state);
/// `key` is in base64. False if it was an operator already.
Result<bool> add_operator(const fs::path& state, std::string_view key);

/// The networks that this server has stopped serving.
std::set<NetworkId> read_left(const fs::path& state);
/// The caller holds the lock on `state`.
Result<> write_left(const fs::path& state, const std::set<NetworkId>& left);

/// How a network came to this server.
struct Meta {
  UnixTime since = 0;
  /// Through a share, rather than by installation or import.
  bool adopted = false;

  bool operator==(const Meta&) const = default;
};

/// `dir` is the network's directory.
Meta read_meta(const fs::path& dir);
Result<> write_meta(const fs::path& dir, const Meta& meta);

/// An operator's promise that other networks may adopt this server.
struct Share {
  PublicKey operator_key;
  UnixTime expires = 0;
  /// The adoptions that are left.
  uint32_t uses = 0;

  bool is_open(UnixTime now) const { return expires > now && uses > 0; }
  bool operator==(const Share&) const = default;
};

/// By the text form of their ids.
using Shares = std::map<std::string, Share, std::less<>>;

Shares read_shares(const fs::path& state);
/// Leaves these on disk, and no others.
Result<> write_shares(const fs::path& state, const Shares& shares);

}  // namespace klv::agent
