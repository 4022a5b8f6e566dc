#include "node/agent/operator_routes.h"

#include "core/base/text.h"
#include "core/proto/node_record.h"
#include "core/proto/paths.h"
#include "core/proto/share.h"
#include "node/agent/logger.h"
#include "node/common/check_json.h"

namespace klv::agent {
namespace {

/// A request that has passed authentication.
struct Call {
  NodeCore& node;
  NetworkId via;
  PublicKey operator_key;
  std::optional<Bytes> payload;
  UnixTime now;

  ByteView payload_or_empty() const { return payload ? ByteView(*payload) : ByteView(); }
};

Response json_response(std::string_view json) {
  return Response{.body = copy_of(bytes_of(json))}.header("Content-Type", "application/json");
}

Answer share(const Call& call) {
  const auto grant = proto::ShareGrant::from_bytes(call.payload_or_empty());
  if (!grant) return refusal(400, grant.error());
  if (grant->node != call.node.identity.key.public_key()) return refusal(403, "share is for another server");
  if (grant->operator_key != call.operator_key) {
    return refusal(403, "share must be signed by the requesting operator");
  }
  if (!grant->is_signed()) return refusal(403, "bad share signature");
  const Share share{grant->operator_key, grant->expires, grant->uses};
  if (!share.is_open(call.now)) return refusal(403, "share expired or has no uses");

  const std::string id = grant->id.to_text();
  call.node.shares[id] = share;
  return {json_response(fmt::format(R"({{"id":{}}})", check::json(id))), {.shares_changed = true}};
}

Answer share_revoke(const Call& call) {
  if (!call.payload) return refusal(400, "share id missing");
  const auto raw_id = proto::ShareId::from_bytes(*call.payload);
  const std::string id = raw_id ? raw_id->to_text() : std::string(trim(text_of(*call.payload)));
  if (call.node.shares.erase(id) == 0) return refusal(404, "no such share");
  return {.effects = {.shares_changed = true}};
}

Answer unshare(const Call& call) {
  const auto network = NetworkId::from_bytes(call.payload_or_empty());
  if (!network) return refusal(400, "network id must be 32 bytes");
  const auto gone = call.node.nets.extract(*network);
  if (!gone) return refusal(404, "not serving that network");

  const netstate::State* state = gone.mapped().core.state();
  const auto address = state ? desired(*state, call.node.identity.key.public_key()).address : std::nullopt;
  call.node.left.insert(*network);
  logger.info("stopped serving a network", {{"network", network->to_hex()}});
  return {.effects = {.removed = {{*network, address}}, .left_changed = true}};
}

std::string network_json(const NetworkId& id, const Net& net) {
  static const netstate::State no_state;
  const netstate::State& state = net.core.state() ? *net.core.state() : no_state;
  return fmt::format(R"({{"network_id":"{}","name":{},"devices":{},"nodes":{},"since":{},"shared":{}}})",
                     id.to_hex(), check::json(state.name), state.devices.size(), state.nodes.size(),
                     net.meta.since, net.meta.adopted);
}

Answer networks(const Call& call) {
  std::vector<std::string> objects;
  objects.reserve(call.node.nets.size());
  for (const auto& [id, net] : call.node.nets) objects.push_back(network_json(id, net));
  return {json_response(fmt::format("[{}]", fmt::join(objects, ",")))};
}

Answer node_record(const Call& call) {
  const netstate::Node* listed = call.node.nets.at(call.via).core.own_record();
  if (!listed) return refusal(409, "this node is not in that network");
  const proto::NodeRecord record{.name = listed->name,
                                 .endpoints = listed->contact.endpoints,
                                 .tls_pin = listed->contact.tls_pin,
                                 .wg_key = listed->wg,
                                 .country = listed->contact.country,
                                 .time_zone = listed->contact.time_zone,
                                 .exit = listed->exit};
  return {{.body = record.signed_by(call.node.identity.key)}};
}

using Handler = Answer (*)(const Call&);

Handler handler_for(std::string_view route) {
  if (route == proto::route::share) return share;
  if (route == proto::route::share_revoke) return share_revoke;
  if (route == proto::route::unshare) return unshare;
  if (route == proto::route::networks) return networks;
  if (route == proto::route::node_record) return node_record;
  return nullptr;
}

}  // namespace

bool is_operator_route(std::string_view route) { return handler_for(route) != nullptr; }

Answer handle_operator(NodeCore& node, NetworkId via, std::string_view route, ByteView body, UnixTime now) {
  auto request = proto::OperatorRequest::from_bytes(body);
  if (!request) return refusal(400, request.error());
  if (const auto valid = request->verify(via, now); !valid) return refusal(403, valid.error());
  if (std::ranges::count(node.operators, request->key) == 0) return refusal(403, proto::not_an_operator);
  return handler_for(route)({node, via, request->key, std::move(request->payload), now});
}

}  // namespace klv::agent
