#include "core/api/listing.h"
#include "core/api/network_copy.h"
#include "core/api/operations.h"
#include "core/base/text.h"
#include "core/netstate/addresses.h"

namespace klv::api {
namespace {

using namespace netstate;

std::string_view role_name(bool is_guest) { return is_guest ? "guest" : "member"; }

Json describe_nodes(const State& state) {
  return array_of(listed_nodes(state), [](ListedNode entry) -> Json {
    const auto& [key, node] = *entry;
    return {{"key", key.to_base64()},
            {"name", node.name},
            {"ip", node.address.to_string()},
            {"endpoints", node.contact.endpoints},
            {"country", node.contact.country},
            {"time_zone", node.contact.time_zone},
            {"exit", node.exit},
            {"pool", node.pool ? Json(node.pool->to_string()) : Json()}};
  });
}

Json describe_devices(const State& state, const std::optional<PublicKey>& me, bool full) {
  return array_of(listed_devices(state), [&](const auto* entry) {
    const auto& [key, device] = *entry;
    Json described = {{"key", key.to_base64()},
                      {"name", device.name},
                      {"ip", device.address.to_string()},
                      {"role", role_name(device.guest.has_value())},
                      {"me", key == me}};
    if (full) {
      described.update({{"ipv6", ipv6_of(state.id, key).to_string()},
                        {"wg", device.wg.to_base64()},
                        {"user_id", device.user.to_hex()},
                        {"user", name_in(state.users, device.user)},
                        {"via", name_in(state.nodes, device.via)},
                        {"added", device.added}});
    }
    return described;
  });
}

/// In the order of their first devices; those who have none left come last.
Json describe_users(const State& state, const std::optional<PublicKey>& me) {
  struct Tally {
    size_t rank = SIZE_MAX;
    size_t devices = 0;
    bool has_me = false;
  };
  std::map<UserId, Tally> tallies;
  for (size_t rank = 0; const auto* entry : listed_devices(state)) {
    Tally& tally = tallies[entry->second.user];
    tally = {std::min(tally.rank, rank++), tally.devices + 1, tally.has_me || entry->first == me};
  }
  const auto users = sorted_by(state.users, [&](const auto& entry) { return tallies[entry.first].rank; });
  return array_of(users, [&](const auto* entry) -> Json {
    const auto& [id, user] = *entry;
    const Tally& tally = tallies[id];
    return {{"id", id.to_hex()},
            {"name", user.name},
            {"devices", tally.devices},
            {"role", role_name(user.guest && tally.devices > 0)},
            {"me", tally.has_me}};
  });
}

Json names_in(const auto& records, const std::vector<PublicKey>& keys) {
  Json names = Json::array();
  for (const PublicKey& key : keys) {
    if (const auto name = name_in(records, key)) names.push_back(*name);
  }
  return names;
}

Json describe_invites(const State& state, UnixTime now) {
  const auto invites = sorted_by(state.invites, [](const auto& entry) { return entry.second.created; });
  return array_of(invites, [&](const auto* entry) -> Json {
    const auto& [id, invite] = *entry;
    const CreateInvite& terms = invite.terms;
    const GuestLimits limits = terms.guest.value_or(GuestLimits());
    return {{"id", id.to_hex()},
            {"role", role_name(terms.guest.has_value())},
            {"expires", terms.expires},
            {"uses", terms.uses},
            {"used", invite.used},
            {"revoked", invite.revoked},
            {"active", invite.is_active(now)},
            {"node", name_in(state.nodes, terms.node)},
            {"user", name_in(state.users, terms.user)},
            {"exits", names_in(state.nodes, limits.exits)},
            {"reach", names_in(state.devices, limits.reach)},
            {"created", invite.created}};
  });
}

Json describe_admins(const State& state, const std::optional<PublicKey>& me) {
  return array_of(state.admins, [&](const PublicKey& key) -> Json {
    return {{"key", key.to_base64()}, {"me", key == me}};
  });
}

Json describe(const Settings& settings) {
  return {{"dns", settings.dns},
          {"transports", settings.transports},
          {"obfuscation", lines(text_of(settings.obfuscation))}};
}

}  // namespace

Result<Json> summary(const Request& request) {
  const NetworkCopy copy = KLV_TRY(NetworkCopy::read(request));
  const auto device = KLV_TRY(request.identity("device"));
  const auto admin = KLV_TRY(request.identity("admin"));
  const State& state = copy.state();
  const bool full = copy.log() != nullptr;

  Json reply = {{"network_id", state.id.to_hex()},
                {"name", state.name},
                {"subnet", state.subnet.to_string()},
                {"last_change", state.last_change},
                {"nodes", describe_nodes(state)},
                {"devices", describe_devices(state, device, full)},
                {"users", describe_users(state, device)},
                {"invites", describe_invites(state, KLV_TRY(request.now()))},
                {"admins", describe_admins(state, admin)},
                {"settings", describe(state.settings)},
                {"i_am_admin", admin && state.admins.contains(*admin)},
                {"has_settings", state.settings_origin.has_value()},
                {"full", full},
                {"ignored", state.ignored.size()}};
  if (full) reply["created"] = state.created;
  return reply;
}

}  // namespace klv::api
