#include "core/api/call.h"

#include "core/api/operations.h"

namespace klv::api {
namespace {

constexpr std::pair<std::string_view, Operation*> operations[] = {
    {"create_network", create_network},
    {"summary", summary},
    {"config", config},
    {"sync", sync},
    {"names", names},
    {"set_name", set_name},
    {"remove_name", remove_name},
    {"create_invite", create_invite},
    {"link_info", link_info},
    {"join", join},
    {"revoke", revoke},
    {"new_admin_key", new_admin_key},
    {"public_code", public_code},
    {"add_admin", add_admin},
    {"remove_admin", remove_admin},
    {"add_node", add_node},
    {"remove_node", remove_node},
    {"set_pool", set_pool},
    {"obfuscation", obfuscation},
    {"set_settings", set_settings},
    {"served_networks", served_networks},
    {"share_node", share_node},
    {"unshare", unshare},
    {"share_info", share_info},
    {"adopt_shared", adopt_shared},
    {"example_share", example_share},
};

Result<Json> parse(const char* text) try { return Json::parse(text); } catch (const Json::exception& error) {
  return fail("bad request: {}", error.what());
}

Result<Json> run(const char* text) try {
  if (!text) return fail("null request");
  const Json fields = KLV_TRY(parse(text));
  const Request request(fields);
  const std::string name = request.optional_text("op").value_or("");
  for (const auto& [known, operation] : operations) {
    if (known == name) return operation(request);
  }
  return fail("unknown op \"{}\"", name);
} catch (const std::exception& error) {
  return fail("internal: {}", error.what());
}

}  // namespace

std::string call(const char* request) {
  Result<Json> result = run(request);
  Json reply = result ? std::move(*result) : Json{{"error", result.error().message}};
  reply["ok"] = result.has_value();
  return reply.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace klv::api
