#include "node/agent/node_core.h"

#include "core/proto/paths.h"
#include "node/agent/adoption.h"
#include "node/agent/operator_routes.h"

namespace klv::agent {
namespace {

/// The stored share whose adoption the path asks for.
std::optional<std::string_view> share_of(std::string_view path, const Shares& shares) {
  const auto id = proto::parse_adopt_path(path);
  return id && shares.contains(*id) ? id : std::nullopt;
}

/// What follows the network's prefix.
std::optional<std::string_view> route_in(const NetworkId& network, std::string_view path) {
  const std::string prefix = proto::api_prefix(network);
  return path.starts_with(prefix) ? std::optional(path.substr(prefix.size())) : std::nullopt;
}

}  // namespace

Answer NodeCore::handle(const Request& request, UnixTime now) {
  if (request.method != "POST" && has_route(request.path)) return refusal(405, "POST only");

  if (const auto share = share_of(request.path, shares)) return adopt(*this, *share, request.body, now);
  for (auto& [id, net] : nets) {
    const auto route = route_in(id, request.path);
    if (!route) continue;
    if (is_operator_route(*route)) return handle_operator(*this, id, *route, request.body, now);
    return net.core.handle(*route, request.body, now);
  }
  for (const NetworkId& id : left) {
    if (route_in(id, request.path)) return refusal(410, "server left this network");
  }
  return {not_found()};
}

bool NodeCore::has_route(std::string_view path) const {
  return share_of(path, shares) ||
         std::ranges::any_of(nets, [&](const auto& net) { return route_in(net.first, path).has_value(); });
}

std::optional<NetworkId> NodeCore::network_of(std::string_view path) const {
  for (const auto& [id, net] : nets) {
    if (route_in(id, path)) return id;
  }
  return std::nullopt;
}

Target NodeCore::target_of(const Request& request) const {
  using enum Target::Kind;
  if (request.method != "POST") return {};
  if (const auto share = share_of(request.path, shares)) return {adoption, std::nullopt, std::string(*share)};
  const auto network = network_of(request.path);
  if (!network) return {};
  const std::string_view route = *route_in(*network, request.path);
  if (route == proto::route::join) return {join, network};
  if (route == proto::route::sync) return {sync, network};
  if (is_operator_route(route)) return {tables, network};
  return {};
}

BodyRoom NodeCore::body_room(std::string_view path, UnixTime now) const {
  using enum BodyRoom::Kind;
  if (const auto share = share_of(path, shares)) {
    if (!shares.find(*share)->second.is_open(now)) return {small};
    return {adoption, std::string(*share)};
  }
  const auto network = network_of(path);
  if (!network) return {none};
  if (route_in(*network, path) != proto::route::sync) return {small};
  return {upload, *network};
}

std::optional<Response> NodeCore::refuses_upload(const NetworkId& network,
                                                 const proto::Credentials& credentials, UnixTime now) const {
  const auto net = nets.find(network);
  if (net == nets.end()) return not_found();
  if (auto refused = net->second.core.refusal_of(credentials, now)) return std::move(refused->response);
  if (net->second.core.state()->authority(credentials.key) == netstate::Role::guest)
    return Response::text(413, "a guest uploads no changes");
  return std::nullopt;
}

Effects NodeCore::serve(Core core, Meta meta) {
  const NetworkId id = core.log().network();
  nets.insert_or_assign(id, Net{std::move(core), meta});
  return {.adopted = {id}, .persist = {id}, .left_changed = left.erase(id) > 0};
}

Net* NodeCore::find(const NetworkId& network) {
  const auto found = nets.find(network);
  return found == nets.end() ? nullptr : &found->second;
}

std::vector<Desired> NodeCore::desired() const {
  std::vector<const Net*> ranked;
  for (const auto& [id, net] : nets) {
    if (net.core.state()) ranked.push_back(&net);
  }
  std::ranges::sort(ranked, {}, [](const Net* net) {
    return std::tie(net->meta.adopted, net->meta.since, net->core.log().network());
  });

  std::vector<Desired> networks;
  networks.reserve(ranked.size());
  for (const Net* net : ranked)
    networks.push_back(agent::desired(*net->core.state(), identity.key.public_key()));
  return networks;
}

ObfsPlan NodeCore::obfs_plan() const {
  ObfsPlan plan;
  for (const auto& [id, net] : nets) {
    if (const auto* state = net.core.state()) plan.emplace(id, text_of(state->settings.obfuscation));
  }
  return plan;
}

}  // namespace klv::agent
