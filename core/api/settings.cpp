#include <algorithm>

#include "core/api/device_config.h"
#include "core/api/dns_servers.h"
#include "core/api/draft.h"
#include "core/api/network_copy.h"
#include "core/api/operations.h"
#include "core/base/ip.h"

namespace klv::api {
namespace {

/// Each server as every reader of the setting takes it, "01.1.1.1" being 1.1.1.1, and once.
Result<std::vector<std::string>> dns_servers(const Request& request) {
  std::vector<std::string> servers;
  for (const std::string& server : KLV_TRY(request.texts("dns"))) {
    if (auto why = why_no_dns_server(server)) return fail("{}", *why);
    const std::string address = Ipv4::parse(server)->to_string();
    if (std::ranges::count(servers, address) == 0) servers.push_back(address);
  }
  if (servers.empty()) return fail("name at least one DNS server");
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
