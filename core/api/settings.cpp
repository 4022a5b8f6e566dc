#include "core/api/device_config.h"
#include "core/api/draft.h"
#include "core/api/network_copy.h"
#include "core/api/operations.h"

namespace klv::api {

Result<Json> obfuscation(const Request& request) {
  const NetworkCopy copy = KLV_TRY(NetworkCopy::read(request));
  return Json{{"text", KLV_TRY(obfuscation_text(copy.state()))}};
}

Result<Json> set_settings(const Request& request) {
  Draft draft = KLV_TRY(Draft::open(request, "admins only"));
  const auto admin = KLV_TRY(request.key<SecretKey>("admin_key"));
  netstate::Settings settings = draft.state().settings;
  settings.dns = KLV_TRY(request.texts("dns"));
  settings.transports = KLV_TRY(request.texts("transports"));
  KLV_TRY(draft.apply(admin, std::move(settings)));
  return reply_with(draft.log);
}

}  // namespace klv::api
