#include "core/api/draft.h"
#include "core/api/key_codes.h"
#include "core/api/network_copy.h"
#include "core/api/operations.h"

namespace klv::api {
namespace {

Json describe(const PublicKey& key) { return {{"public", key.to_base64()}, {"code", admin_code(key)}}; }

/// `Change` is `AddAdmin` or `RemoveAdmin`, which only the root may sign.
template <class Change>
Result<Json> change_admins(const Request& request, std::string_view refusal) {
  Draft draft = KLV_TRY(Draft::open(request));
  const auto root = parse_root(KLV_TRY(request.text("root")));
  if (!root || root->public_key() != draft.state().owner)
    return fail("those words are not this network's recovery key");
  KLV_TRY(draft.apply(*root, Change{KLV_TRY(parse_admin(KLV_TRY(request.text("admin"))))}, refusal));
  return reply_with(draft.log);
}

}  // namespace

Result<Json> new_admin_key(const Request&) {
  const auto key = SecretKey::generate();
  Json reply = describe(key.public_key());
  reply["secret"] = key.to_base64();
  return reply;
}

Result<Json> public_code(const Request& request) {
  return describe(KLV_TRY(request.key<SecretKey>("secret")).public_key());
}

Result<Json> add_admin(const Request& request) {
  return change_admins<netstate::AddAdmin>(request,
                                           "the network refused this admin key (is it a device key?)");
}

Result<Json> remove_admin(const Request& request) {
  return change_admins<netstate::RemoveAdmin>(request, "could not remove that admin");
}

}  // namespace klv::api
