#include <thread>

#include "core/api/device_config.h"
#include "core/api/draft.h"
#include "core/api/invite_link.h"
#include "core/api/listing.h"
#include "core/api/network_copy.h"
#include "core/api/node_client.h"
#include "core/api/operations.h"
#include "core/api/validity.h"
#include "core/base/lookup.h"
#include "core/proto/changes.h"
#include "core/proto/paths.h"

namespace klv::api {
namespace {

using namespace netstate;
using namespace std::chrono_literals;
using proto::http::Response;

Result<PublicKey> redeeming_node(const Request& request, const State& state) {
  if (state.nodes.empty()) return fail("add a server first");
  const auto node =
      KLV_TRY(request.optional_key<PublicKey>("node")).value_or(listed_nodes(state).front()->first);
  if (!state.nodes.contains(node)) return fail("unknown node");
  return node;
}

Result<GuestLimits> guest_limits(const Request& request, const State& state, const PublicKey& node) {
  GuestLimits limits{KLV_TRY(request.public_keys("exits")), KLV_TRY(request.public_keys("devices"))};
  if (!std::ranges::all_of(limits.exits, [&](const PublicKey& key) { return state.nodes.contains(key); }))
    return fail("unknown node");
  if (!std::ranges::all_of(limits.reach, [&](const PublicKey& key) { return state.devices.contains(key); }))
    return fail("unknown device");
  // In the log, an empty list would open every exit.
  if (limits.exits.empty()) limits.exits = {KLV_TRY(choose_exit(state, node))->first};
  return limits;
}

/// The signer's key, unless the network does not know it: an admin key that was never approved, or is no
/// longer, gives way to this device's own.
Result<SecretKey> invite_signer(const Request& request, const State& state) {
  auto given = KLV_TRY(request.key<SecretKey>("signer_key"));
  if (state.authority(given.public_key()) != Role::none) return given;
  const auto device = request.key<SecretKey>("device_secret");
  return device && state.authority(device->public_key()) == Role::member ? *device : given;
}

/// A member may only invite for its own person, which is therefore the one it means. Such an invite joins
/// a member who sees the whole log, so it cannot stand in for a guest's.
Result<CreateInvite> invite_terms(const Request& request, const State& state, const PublicKey& signer,
                                  const PublicKey& key) {
  const std::string role = request.optional_text("role").value_or("member");
  if (role != "member" && role != "guest") return fail("unknown role {}", role);
  const Device* member = state.authority(signer) == Role::member ? lookup(state.devices, signer) : nullptr;
  if (member && role == "guest") return fail("only admins can invite guests");

  const auto [expires, uses] = KLV_TRY(Validity::requested_by(request));
  CreateInvite terms{key, KLV_TRY(redeeming_node(request, state)), expires, uses};
  if (const auto user = request.optional_text("user")) {
    terms.user = KLV_TRY(UserId::from_hex(*user));
  } else if (member) {
    terms.user = member->user;
  } else if (role == "guest") {
    terms.guest = KLV_TRY(guest_limits(request, state, terms.node));
  }
  return terms;
}

/// The time zone is left out: every byte makes the link's QR code denser.
InviteLink::Node link_node(const Node& node) {
  return {node.name, {node.contact.endpoints, node.contact.tls_pin, node.contact.country}};
}

Result<proto::Server> first_server(const InviteLink& link) {
  for (const auto& node : link.nodes) {
    if (const auto server = server_of(node.contact)) return *server;
  }
  return fail("the link has no reachable node");
}

/// A join whose answer was lost may have been kept, and spent a single-use link: the very same request
/// gets the device's view again, where one with a new key would be refused. So it is made again, while the
/// node may be coming back.
Result<Response> join_through(const proto::Server& server, const NetworkId& network, ByteView request) {
  const std::string path = proto::api_path(network, proto::route::join);
  auto answer = ask(server, path, request);
  if (answer || !answer.error().is(std::errc::no_message)) return answer;
  for (const auto pause : {1s, 2s, 4s, 8s}) {
    std::this_thread::sleep_for(pause);
    answer = ask(server, path, request);
    const bool is_coming_back = !answer && (answer.error().is(std::errc::no_message) ||
                                            answer.error().is(std::errc::no_such_file_or_directory) ||
                                            answer.error().message == "timeout");
    if (!is_coming_back) break;
  }
  return answer;
}

Result<netstate::Operation> revocation(const Request& request) {
  const std::string target = KLV_TRY(request.text("target"));
  const std::string id = KLV_TRY(request.text("id"));
  if (target == "device") return RevokeDevice{KLV_TRY(PublicKey::from_base64(id))};
  if (target == "user") return RevokeUser{KLV_TRY(UserId::from_hex(id))};
  if (target == "invite") return RevokeInvite{KLV_TRY(InviteId::from_hex(id))};
  return fail("unknown target {}", target);
}

}  // namespace

Result<Json> create_invite(const Request& request) {
  Draft draft = KLV_TRY(Draft::open(request));
  const auto signer = KLV_TRY(invite_signer(request, draft.state()));
  const auto secret = SecretKey::generate();
  const CreateInvite terms =
      KLV_TRY(invite_terms(request, draft.state(), signer.public_key(), secret.public_key()));
  const Hash change =
      KLV_TRY(draft.apply(signer, terms, "the invite was not applied (only admins can invite)"));

  const State& state = draft.state();
  const Node& node = state.nodes.at(terms.node);
  const InviteLink link{state.id, state.name, InviteId{change.bytes}, secret, {link_node(node)}};
  Json reply = reply_with(draft.log);
  reply.update({{"link", link.to_text()},
                {"invite_id", link.invite.to_hex()},
                {"expires", terms.expires},
                {"node", node.name}});
  return reply;
}

Result<Json> link_info(const Request& request) {
  const InviteLink link = KLV_TRY(InviteLink::parse(KLV_TRY(request.text("link"))));
  const auto describe = [](const InviteLink::Node& node) -> Json {
    return {{"name", node.name}, {"country", node.contact.country}, {"endpoints", node.contact.endpoints}};
  };
  return Json{{"network_id", link.network.to_hex()},
              {"name", link.network_name},
              {"nodes", array_of(link.nodes, describe)}};
}

Result<Json> join(const Request& request) {
  const std::string text = KLV_TRY(request.text("link"));
  const std::string device_name = KLV_TRY(request.text("device_name"));
  const InviteLink link = KLV_TRY(InviteLink::parse(text));
  const auto server = KLV_TRY(first_server(link));

  const auto device = SecretKey::generate();
  const auto wg = WgPrivateKey::generate();
  const auto joining = KLV_TRY(JoinRequest::make(link.invite, link.secret, device, wg.public_key(),
                                                 device_name, request.optional_text("user_name")));
  const auto answer = KLV_TRY(join_through(server, link.network, joining.to_bytes()));
  const NetworkCopy copy = KLV_TRY(
      NetworkCopy::receive(KLV_TRY(proto::decode_changes(answer.body)), link.network, device.public_key()));

  // The invite is spent by now, so a network without a usable exit must not cost the device its keys.
  Json reply = copy.to_reply();
  reply.update({{"device_key", device.to_base64()},
                {"wg_private", wg.to_base64()},
                {"config", device_config(copy.state(), wg, std::nullopt).value_or("")}});
  return reply;
}

Result<Json> revoke(const Request& request) {
  auto change = KLV_TRY(revocation(request));
  Draft draft = KLV_TRY(Draft::open(request));
  KLV_TRY(draft.apply(KLV_TRY(request.key<SecretKey>("admin_key")), std::move(change)));
  return reply_with(draft.log);
}

}  // namespace klv::api
