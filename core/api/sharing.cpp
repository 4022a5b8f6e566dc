#include "core/api/key_codes.h"
#include "core/api/network_copy.h"
#include "core/api/node_client.h"
#include "core/api/nodes.h"
#include "core/api/operations.h"
#include "core/api/served_list.h"
#include "core/api/share_code.h"
#include "core/api/validity.h"
#include "core/base/lookup.h"
#include "core/crypto/random.h"
#include "core/obfs/params.h"
#include "core/proto/changes.h"
#include "core/proto/operator_request.h"
#include "core/proto/paths.h"

namespace klv::api {
namespace {

using namespace netstate;

Result<proto::Server> reachable(const NodeUpdate& contact) {
  if (auto server = server_of(contact)) return std::move(*server);
  return fail("the server has no TLS endpoint");
}

/// An admin who speaks to one of the network's servers as the person who runs it.
struct Operator {
  SecretKey key;
  NetworkId network;
  PublicKey node;
  proto::Server server;
  UnixTime now;

  static Result<Operator> of(const Request& request) {
    const Log log = KLV_TRY(read_log(request, "only admins can manage sharing"));
    const auto key = KLV_TRY(request.key<SecretKey>("admin_key"));
    const auto node = KLV_TRY(request.key<PublicKey>("node"));
    const Node* record = lookup(log.state()->nodes, node);
    if (!record) return fail("unknown server");
    return Operator{key, log.network(), node, KLV_TRY(reachable(record->contact)), KLV_TRY(request.now())};
  }

  Result<Bytes> send(std::string_view route, std::optional<Bytes> payload = {}) const {
    const auto request = proto::OperatorRequest::sign(network, key, now, std::move(payload));
    auto answer = ask(server, proto::api_path(network, route), request.to_bytes());
    if (!answer && answer.error().message.ends_with(proto::not_an_operator))
      return fail("only the person who installed this server can share it");
    return KLV_TRY(std::move(answer)).body;
  }
};

NewNode shared_node(const ShareCode& code, const std::optional<std::string>& name) {
  const proto::NodeRecord& record = code.record;
  FastRandom random;
  return {.record = {.key = code.grant.node,
                     .wg = record.wg_key,
                     .name = name.value_or(record.name),
                     .contact = {record.endpoints, record.tls_pin, record.country, record.time_zone},
                     .exit = record.exit},
          // A network whose first server is a shared one has a disguise of its own all the same.
          .obfuscation = obfs::Params::generate(random).to_text()};
}

Result<Bundle> ask_to_adopt(const proto::Server& server, const ShareCode& code, const Log& log) {
  const Bytes file = log.to_bytes();
  const auto answer = ask(server, proto::adopt_path(code.grant.id.to_text()),
                          proto::AdoptRequest{file, code.secret}.to_bytes());
  if (!answer && answer.error().is(std::errc::no_such_file_or_directory))
    return fail("the server does not know this share code (already used?); ask for a new one");
  return proto::decode_changes(KLV_TRY(answer).body);
}

}  // namespace

Result<Json> served_networks(const Request& request) {
  const Bytes list = KLV_TRY(KLV_TRY(Operator::of(request)).send(proto::route::networks));
  return Json{{"networks", KLV_TRY(read_served_list(text_of(list)))}};
}

Result<Json> share_node(const Request& request) {
  const Operator owner = KLV_TRY(Operator::of(request));
  const auto [expires, uses] = KLV_TRY(Validity::requested_by(request));
  Bytes record = KLV_TRY(owner.send(proto::route::node_record));
  const ShareCode code = KLV_TRY(ShareCode::issue(owner.key, owner.node, std::move(record), expires, uses));
  KLV_TRY(owner.send(proto::route::share, code.grant.to_bytes()));
  return Json{{"link", code.to_text()}, {"expires", expires}};
}

Result<Json> unshare(const Request& request) {
  const Operator owner = KLV_TRY(Operator::of(request));
  const auto network = KLV_TRY(NetworkId::from_hex(KLV_TRY(request.text("network_id"))));
  KLV_TRY(owner.send(proto::route::unshare, copy_of(network)));
  return Json::object();
}

Result<Json> share_info(const Request& request) {
  const ShareCode code = KLV_TRY(ShareCode::parse(KLV_TRY(request.text("link"))));
  return Json{{"node_key", code.grant.node.to_base64()},
              {"name", code.record.name},
              {"country", code.record.country},
              {"time_zone", code.record.time_zone},
              {"endpoints", code.record.endpoints},
              {"exit", code.record.exit},
              {"expires", code.grant.expires},
              {"uses", code.grant.uses},
              {"operator", admin_code(code.grant.operator_key)},
              {"expired", code.has_expired(KLV_TRY(request.now()))}};
}

Result<Json> adopt_shared(const Request& request) {
  const ShareCode code = KLV_TRY(ShareCode::parse(KLV_TRY(request.text("link"))));
  if (code.has_expired(KLV_TRY(request.now()))) return fail("this share code has expired; ask for a new one");
  Draft draft = KLV_TRY(Draft::open(request));
  const auto admin = KLV_TRY(request.key<SecretKey>("admin_key"));

  const NewNode node = shared_node(code, request.optional_text("name"));
  KLV_TRY(admit_node(draft, admin, node, "the server was not applied (are you an admin of this network?)"));
  const auto server = KLV_TRY(reachable(node.record.contact));
  draft.log.insert_all(KLV_TRY(ask_to_adopt(server, code, draft.log)));

  Json reply = reply_with(draft.log);
  reply["node"] = node.record.name;
  return reply;
}

Result<Json> example_share(const Request& request) {
  const auto node = SecretKey::generate();
  const proto::NodeRecord record{.name = request.optional_text("name").value_or("server"),
                                 .endpoints = {"198.51.100.20:51821"},
                                 .wg_key = random_value<WgPublicKey>(),
                                 .country = request.optional_text("country"),
                                 .time_zone = request.optional_text("time_zone"),
                                 .exit = true};
  const auto [expires, uses] = KLV_TRY(Validity::requested_by(request));
  const auto code =
      ShareCode::issue(SecretKey::generate(), node.public_key(), record.signed_by(node), expires, uses);
  return Json{{"link", KLV_TRY(code).to_text()}};
}

}  // namespace klv::api
