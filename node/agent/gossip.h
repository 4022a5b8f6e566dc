#pragma once

#include "core/proto/client.h"
#include "node/agent/shared.h"

// The nodes of a network keep their logs in step through the same sync route that devices use.

namespace klv::agent::gossip {

struct Peer {
  PublicKey key;
  /// For log lines.
  std::string name;
  proto::Server server;
};

/// The other nodes that have a TLS endpoint and a pin.
std::vector<Peer> peers(const netstate::State& state, const PublicKey& self);

/// Sends one request to a peer.
using Post = std::function<Result<Response>(const Peer& peer, std::string_view path, ByteView body)>;

/// Takes what the peer has, then gives it what it lacks, once that is on disk. What was taken is saved and
/// enforced even if the giving fails.
Result<> sync_with(Shared& shared, const NetworkId& network, const Peer& peer, const Post& post);

/// One exchange with every peer of every network, one after the other.
void run_round(Shared& shared, const Post& post);

}  // namespace klv::agent::gossip
