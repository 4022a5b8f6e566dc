#include "node/agent/gossip.h"

#include "core/base/text.h"
#include "core/proto/changes.h"
#include "core/proto/endpoint.h"
#include "core/proto/paths.h"
#include "core/proto/sync_request.h"
#include "node/agent/logger.h"

namespace klv::agent::gossip {
namespace {

using netstate::Change;

/// A request with our heads, and with whatever someone at `their_heads` lacks. A node that was removed while
/// the round went on is told nothing: it has to go on carrying its devices with the old state until they
/// have moved.
Result<proto::SyncRequest> sync_request(const Shared& shared, const NetworkId& network, const Peer& peer,
                                        std::span<const Hash> their_heads) {
  return shared.read([&](const NodeCore& node) -> Result<proto::SyncRequest> {
    const auto net = node.nets.find(network);
    if (net == node.nets.end()) return fail("network no longer served");
    const netstate::State* state = net->second.core.state();
    if (!state || !state->nodes.contains(peer.key)) return fail("no longer in the network");
    const netstate::Log& log = net->second.core.log();
    auto lacking = their_heads.empty() ? std::vector<Change>() : log.missing(their_heads);
    return proto::SyncRequest::sign(network, node.identity.key, unix_now(), log.heads(), std::move(lacking));
  });
}

std::vector<std::pair<NetworkId, Peer>> round_list(const NodeCore& node) {
  std::vector<std::pair<NetworkId, Peer>> list;
  for (const auto& [id, net] : node.nets) {
    if (!net.core.state()) continue;
    for (Peer& peer : peers(*net.core.state(), node.identity.key.public_key())) {
      list.emplace_back(id, std::move(peer));
    }
  }
  return list;
}

}  // namespace

std::vector<Peer> peers(const netstate::State& state, const PublicKey& self) {
  std::vector<Peer> others;
  for (const auto& [key, node] : state.nodes) {
    const auto endpoint = proto::tls_endpoint(node.contact.endpoints);
    if (key != self && endpoint && node.contact.tls_pin) {
      others.push_back({key, node.name, {*endpoint, *node.contact.tls_pin}});
    }
  }
  return others;
}

Result<> sync_with(Shared& shared, const NetworkId& network, const Peer& peer, const Post& post) {
  const auto send = [&](const proto::SyncRequest& request) -> Result<Response> {
    Response answer = KLV_TRY(post(peer, proto::api_path(network, proto::route::sync), request.to_bytes()));
    if (answer.status != 200) return fail("{}: {}", answer.status, lossy_utf8(text_of(answer.body)));
    return answer;
  };

  const Response answer = KLV_TRY(send(KLV_TRY(sync_request(shared, network, peer, {}))));
  // What could not be saved is not held either, and so is not passed on below.
  KLV_TRY(shared.take_in(network, answer.body));

  const auto their_heads =
      proto::parse_heads_header(proto::http::header(answer.headers, proto::heads_header_name).value_or(""));
  const proto::SyncRequest push = KLV_TRY(sync_request(shared, network, peer, their_heads));
  if (push.changes.empty()) return {};
  KLV_TRY(send(push));
  return {};
}

void run_round(Shared& shared, const Post& post) {
  for (const auto& [network, peer] : shared.read(round_list)) {
    const Result<> exchange = with_context(sync_with(shared, network, peer, post), "gossip");
    if (!exchange) logger.debug(exchange.error().message, {{"peer", peer.name}});
  }
}

}  // namespace klv::agent::gossip
