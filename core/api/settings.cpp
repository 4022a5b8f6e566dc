#include "core/api/device_config.h"
#include "core/api/draft.h"
#include "core/api/network_copy.h"
#include "core/api/operations.h"
#include "core/base/ip.h"

namespace klv::api {
namespace {

/// Each server as every reader of the setting takes it: "01.1.1.1" is 1.1.1.1. The tunnel carries IPv4
/// alone, and a server it cannot carry would leave the machine on its own resolver.
Result<std::vector<std::string>> dns_servers(const Request& request) {
  std::vector<std::string> servers = KLV_TRY(request.texts("dns"));
  for (std::string& server : servers) {
    if (const auto address = Ipv4::parse(server)) {
      server = address->to_string();
    } else if (Ipv6::parse(server)) {
      return fail("{} is an IPv6 address, and the tunnel carries only IPv4 DNS servers", server);
    }
  }
  return servers;
}

}  // namespace

Result<Json> obfuscation(const Request& request) {
  const NetworkCopy copy = KLV_TRY(NetworkCopy::read(request));
  return Json{{"text", KLV_TRY(obfuscation_text(copy.state()))}};
}

Result<Json> set_settings(const Request& request) {
  Draft draft = KLV_TRY(Draft::open(request, "admins only"));
  const auto admin = KLV_TRY(request.key<SecretKey>("admin_key"));
  netstate::Settings settings = draft.state().settings;
  settings.dns = KLV_TRY(dns_servers(request));
  settings.transports = KLV_TRY(request.texts("transports"));
  KLV_TRY(draft.apply(admin, std::move(settings)));
  return reply_with(draft.log);
}

}  // namespace klv::api
