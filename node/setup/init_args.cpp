#include "node/setup/init_args.h"

#include "core/base/ip.h"
#include "core/base/text.h"
#include "node/common/acme_challenge.h"

namespace klv::init {
namespace {

constexpr uint16_t https_port = 443;
constexpr size_t max_interface_name = 15;

Result<> check_interface_name(std::string_view name) {
  const auto allowed = [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '-' || c == '.'; };
  const bool valid = !name.empty() && name.size() <= max_interface_name &&
                     std::ranges::all_of(name, allowed) && !name.starts_with('-') && !name.starts_with('.');
  if (!valid) return fail("not an interface name: {}", name);
  return {};
}

Result<> check_one_line(std::string_view option, const std::optional<std::string>& text) {
  if (text && !is_single_line(*text)) return fail("{} must not hold control characters", option);
  return {};
}

}  // namespace

Result<> check_host_name(std::string_view name) {
  if (!acme::valid_name(name) || name.starts_with('-')) return fail("not a host name: {}", name);
  return {};
}

Result<> InitArgs::check() const {
  if (Ipv6::parse(public_host) || public_host.starts_with('[')) {
    return fail("the public host must be a name or an IPv4 address, not an IPv6 address");
  }
  KLV_TRY(check_host_name(public_host));
  KLV_TRY(check_interface_name(wg_interface));
  if (exit_out_if) KLV_TRY(check_interface_name(*exit_out_if));
  KLV_TRY(check_one_line("--country", country));
  return check_one_line("--time-zone", time_zone);
}

std::vector<std::string> InitArgs::endpoints() const {
  return {fmt::format("{}{}:{}", udp_port == https_port ? "udp://" : "", public_host, udp_port),
          fmt::format("{}{}:{}", tls_port != https_port ? "tls://" : "", public_host, tls_port)};
}

}  // namespace klv::init
