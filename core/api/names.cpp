#include "core/api/draft.h"
#include "core/api/listing.h"
#include "core/api/network_copy.h"
#include "core/api/operations.h"
#include "core/base/lookup.h"
#include "core/base/text.h"
#include "core/config/names_table.h"
#include "core/netstate/addresses.h"
#include "core/netstate/form.h"

namespace klv::api {
namespace {

using namespace netstate;

constexpr std::string_view name_form = "use letters, digits and dashes, like dev-app";
constexpr std::string_view name_refused =
    "the network refused this name (taken by another device, or not yours to change)";

Json describe_ports(const SetName& entry) {
  return array_of(entry.ports, [](PortPair pair) -> Json {
    return {{"public", pair.public_port}, {"local", pair.local_port}};
  });
}

Json describe_access(const State& state, const SetName& entry) {
  if (!entry.access) return "everyone";
  return array_of(*entry.access, [&](const UserId& id) -> Json {
    return {{"id", id.to_hex()}, {"name", name_in(state.users, id)}};
  });
}

/// What a guest is not told.
Json describe_details(const State& state, const Name& name) {
  const auto node_name = name_in(state.nodes, name.entry.target);
  return {{"target_name", node_name ? node_name : name_in(state.devices, name.entry.target)},
          {"target_is_node", node_name.has_value()},
          {"access", describe_access(state, name.entry)},
          {"guests", name.entry.guests},
          {"set", name.set}};
}

Json describe_service(const State& state, const SetName& entry) {
  Json allowed = Json::array();
  for (const auto* device : listed_devices(state)) {
    if (!state.may_open(device->first, entry)) continue;
    allowed.push_back(device->second.address.to_string());
    allowed.push_back(ipv6_of(state.id, device->first).to_string());
  }
  return {{"name", entry.name}, {"ports", describe_ports(entry)}, {"allowed", std::move(allowed)}};
}

Result<std::vector<PortPair>> requested_ports(const Request& request) {
  // What is no port becomes 0, which the log refuses in the right words.
  const auto port = [](std::optional<uint64_t> number) -> uint16_t {
    return number <= UINT16_MAX ? number.value_or(0) : 0;
  };
  std::vector<PortPair> ports;
  for (const Request& pair : KLV_TRY(request.objects("ports")))
    ports.push_back({port(pair.number("public")), port(pair.number("local"))});
  return ports;
}

Result<std::optional<std::vector<UserId>>> requested_access(const Request& request) {
  if (request["access"].is_null() || request["access"] == "everyone") return std::nullopt;
  std::vector<UserId> people;
  for (const std::string& id : KLV_TRY(request.texts("access")))
    people.push_back(KLV_TRY(UserId::from_hex(id)));
  return people;
}

/// The first of the request's keys that the network knows: an admin key that nobody approved is passed over.
Result<SecretKey> signer(const Request& request, const State& state) {
  bool has_key = false;
  for (const std::string_view name : {"admin_key", "admin_secret", "device_key", "device_secret"}) {
    const auto key = KLV_TRY(request.optional_key<SecretKey>(name));
    if (key && state.authority(key->public_key()) != Role::none) return *key;
    has_key |= key.has_value();
  }
  return fail("{}", has_key ? name_refused : "no key to sign with");
}

Result<Json> change_names(const Request& request, netstate::Operation change) {
  KLV_TRY(check_form(change));
  Draft draft = KLV_TRY(Draft::open(request));
  KLV_TRY(draft.apply(KLV_TRY(signer(request, draft.state())), std::move(change), name_refused));
  return reply_with(draft.log);
}

}  // namespace

Result<Json> names(const Request& request) {
  const NetworkCopy copy = KLV_TRY(NetworkCopy::read(request, "device key needed"));
  const State& state = copy.state();
  const auto me = KLV_TRY(request.identity("device"));

  Json entries = Json::array();
  Json services = Json::array();
  klv::config::NamesTable table;
  for (const auto& [text, name] : state.names) {
    const SetName& entry = name.entry;
    const Ipv4 address = state.address_of(entry.target).value();
    const bool visible = me && state.may_open(*me, entry);
    entries.push_back({{"name", text},
                       {"target", entry.target.to_base64()},
                       {"target_is_me", entry.target == me},
                       {"ip", address.to_string()},
                       {"ports", describe_ports(entry)},
                       {"access", "everyone"},
                       {"guests", true},
                       {"visible", visible}});
    if (visible) table.addresses.emplace(text, address);
    if (!copy.log()) continue;
    entries.back().update(describe_details(state, name));
    if (entry.target == me && !entry.ports.empty()) services.push_back(describe_service(state, entry));
  }

  const Device* device = me ? lookup(state.devices, *me) : nullptr;
  return Json{{"names", std::move(entries)},
              {"table", table.to_text()},
              {"serve", std::move(services)},
              {"my_ipv4", device ? Json(device->address.to_string()) : Json()},
              {"my_ipv6", device ? Json(ipv6_of(state.id, *me).to_string()) : Json()}};
}

Result<Json> set_name(const Request& request) {
  SetName entry{.name = to_lower(KLV_TRY(request.text("name"))), .guests = request.flag("guests")};
  // The log takes dotted names, but a new one is a single label: "a.internal" would answer as
  // "a.internal.internal".
  if (entry.name.contains('.')) return fail("{}", name_form);
  KLV_TRY(check_form(entry));
  entry.target = KLV_TRY(request.key<PublicKey>("target"));
  entry.ports = KLV_TRY(requested_ports(request));
  entry.access = KLV_TRY(requested_access(request));
  return change_names(request, std::move(entry));
}

Result<Json> remove_name(const Request& request) {
  const std::string name = to_lower(KLV_TRY(request.text("name")));
  if (!is_valid_name(name)) return fail("bad name");
  return change_names(request, RemoveName{name});
}

}  // namespace klv::api
