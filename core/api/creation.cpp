#include "core/api/draft.h"
#include "core/api/key_codes.h"
#include "core/api/network_copy.h"
#include "core/api/operations.h"
#include "core/netstate/addresses.h"

namespace klv::api {

using namespace netstate;

Result<Json> create_network(const Request& request) {
  constexpr std::string_view not_applied = "internal: genesis changes were not applied";

  const std::string name = KLV_TRY(request.text("name"));
  const std::string owner = KLV_TRY(request.text("owner"));
  const std::string device_name = KLV_TRY(request.text("device_name"));
  const auto root = SecretKey::generate();
  const auto admin = SecretKey::generate();
  const auto device = SecretKey::generate();
  const auto wg = WgPrivateKey::generate();

  const UnixTime now = KLV_TRY(request.now());
  Draft draft{KLV_TRY(Log::create(root, {name, random_subnet()}, now)), now};
  KLV_TRY(draft.apply(root, AddAdmin{admin.public_key()}, not_applied));
  const auto address = free_address(draft.state());
  if (!address) return fail("no free address");
  const DeviceInfo first_device{device.public_key(), wg.public_key(), device_name};
  KLV_TRY(draft.apply(admin, AddDevice{first_device, owner, *address}, not_applied));

  Json reply = reply_with(draft.log);
  reply.update({{"admin_key", admin.to_base64()},
                {"device_key", device.to_base64()},
                {"wg_private", wg.to_base64()},
                {"root_phrase", recovery_phrase(root)},
                {"root_qr", root_code(root)}});
  return reply;
}

}  // namespace klv::api
