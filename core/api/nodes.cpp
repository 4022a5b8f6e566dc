#include "core/api/nodes.h"

#include "core/api/network_copy.h"
#include "core/api/operations.h"
#include "core/netstate/addresses.h"
#include "core/obfs/params.h"

namespace klv::api {
namespace {

using namespace netstate;

constexpr uint8_t default_pool_prefix = 22;

template <class Key>
Result<Key> printed_key(const Request& init, std::string_view name) {
  auto key = init.key<Key>(name);
  if (!key) return fail("init: {}", name);
  return key;
}

/// From the object that `klv-node init` prints.
Result<NewNode> installed_node(const Request& init, std::string name) {
  AddNode node{.key = KLV_TRY(printed_key<PublicKey>(init, "node_key")),
               .wg = KLV_TRY(printed_key<WgPublicKey>(init, "wg_key")),
               .name = std::move(name)};
  const auto pin = KLV_TRY(printed_key<Hash>(init, "tls_pin"));
  const auto endpoints = init.texts("endpoints");
  if (!endpoints || init["endpoints"].is_null()) return fail("init: endpoints");
  if (endpoints->empty()) return fail("init: no endpoints");
  node.contact = {*endpoints, pin, init.optional_text("country"), init.optional_text("time_zone")};

  // Untrimmed, so that the next server gets the very same file.
  if (!init.optional_text("obfuscation")) return NewNode{std::move(node)};
  return NewNode{std::move(node), init["obfuscation"].get<std::string>()};
}

/// An admin may have saved the rest before there was any server.
Result<Settings> first_settings(const State& state, const std::optional<std::string>& obfuscation) {
  if (!obfuscation) return fail("init: obfuscation params missing (first node)");
  KLV_TRY(with_context(obfs::Params::parse(*obfuscation), "init: obfuscation params"));
  Settings settings = state.settings_origin ? state.settings : Settings{{"1.1.1.1"}, {"udp", "tls"}};
  settings.obfuscation = copy_of(bytes_of(*obfuscation));
  return settings;
}

}  // namespace

Result<> admit_node(Draft& draft, const SecretKey& admin, NewNode node, std::string_view refusal) {
  AddNode& record = node.record;
  if (draft.state().nodes.contains(record.key)) return fail("this server is already in the network");
  const auto address = free_address(draft.state());
  if (!address) return fail("no free address");
  record.address = *address;
  record.pool = free_pool(draft.state(), record.key, default_pool_prefix);
  if (!record.pool) return fail("no room for a join pool");

  if (draft.state().settings.obfuscation.empty())
    KLV_TRY(draft.apply(admin, KLV_TRY(first_settings(draft.state(), node.obfuscation)), refusal));
  KLV_TRY(draft.apply(admin, std::move(record), refusal));
  return {};
}

Result<Json> add_node(const Request& request) {
  Draft draft = KLV_TRY(Draft::open(request));
  const auto admin = KLV_TRY(request.key<SecretKey>("admin_key"));
  auto node =
      KLV_TRY(installed_node(request.object("init"), request.optional_text("name").value_or("server")));
  KLV_TRY(admit_node(draft, admin, std::move(node),
                     "the node was not applied (is this key an admin of the network?)"));
  return reply_with(draft.log);
}

Result<Json> remove_node(const Request& request) {
  Draft draft = KLV_TRY(Draft::open(request));
  const auto admin = KLV_TRY(request.key<SecretKey>("admin_key"));
  KLV_TRY(draft.apply(admin, RemoveNode{KLV_TRY(request.key<PublicKey>("node"))}));
  return reply_with(draft.log);
}

Result<Json> set_pool(const Request& request) {
  Draft draft = KLV_TRY(Draft::open(request, "admins only"));
  const auto admin = KLV_TRY(request.key<SecretKey>("admin_key"));
  const auto node = KLV_TRY(request.key<PublicKey>("node"));
  const auto prefix = std::min<uint64_t>(request.number("prefix").value_or(default_pool_prefix), UINT8_MAX);
  const auto pool = free_pool(draft.state(), node, prefix);
  if (!pool) return fail("no free pool of that size");
  KLV_TRY(draft.apply(admin, SetPool{node, *pool}));
  return reply_with(draft.log);
}

}  // namespace klv::api
