#include "core/api/testing/caller.h"

#include "core/api/call.h"
#include "core/obfs/params.h"
#include "core/proto/changes.h"

namespace klv::api::testing {

using netstate::testing::Story;

Json send(const Json& request) { return Json::parse(call(request.dump().c_str())); }

Json init_of(std::string_view name) {
  FastRandom random;
  return {{"node_key", Story::key(name).to_base64()},
          {"wg_key", Story::wg(name).to_base64()},
          {"tls_pin", Hash::of({bytes_of(name)}).to_base64()},
          {"endpoints", Json::array({"127.0.0.1:1", "tls://127.0.0.1:1"})},
          {"obfuscation", obfs::Params::generate(random).to_text()}};
}

Caller::Caller(const Story& story, std::string_view device, std::string_view admin) {
  const bool is_guest = story.role(device) == netstate::Role::guest;
  const Bytes copy =
      is_guest ? proto::encode_changes(story.log.changes_for(Story::key(device))) : story.log.to_bytes();
  base = {{"kind", is_guest ? "bundle" : "log"},
          {"copy", base64::encode(copy)},
          {"device_secret", Story::secret(device).to_base64()}};
  if (!admin.empty()) base["admin_key"] = base["admin_secret"] = Story::secret(admin).to_base64();
}

Caller::Caller(const Json& created)
    : base({{"kind", created["kind"]},
            {"copy", created["copy"]},
            {"device_secret", created["device_key"]},
            {"admin_key", created["admin_key"]},
            {"admin_secret", created["admin_key"]}}) {}

Json Caller::send(const Json& request) {
  Json whole = base;
  whole.update(request);
  Json reply = testing::send(whole);
  if (reply.contains("copy")) base["copy"] = reply["copy"];
  return reply;
}

}  // namespace klv::api::testing
