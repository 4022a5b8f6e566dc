#include "node/setup/services.h"

#include <algorithm>

#include "core/base/text.h"
#include "core/proto/endpoint.h"
#include "core/transport/udp_socket.h"
#include "node/common/tcp_listener.h"

namespace klv::init {
namespace {

constexpr char agent_file[] = "/etc/systemd/system/klv-agent.service";
constexpr char fronts_file[] = "/etc/systemd/system/klv-node.service";
constexpr char cert_service_file[] = "/etc/systemd/system/klv-cert.service";
constexpr char cert_timer_file[] = "/etc/systemd/system/klv-cert.timer";
constexpr mode_t unit_mode = 0644;

std::optional<std::string> default_uplink(agent::Runner& runner) {
  const std::string routes = runner.run("ip", {"-4", "route", "show", "default"}).value_or("");
  const auto all = words(routes);
  const auto dev = std::ranges::find(all, "dev");
  if (all.end() - dev < 2) return std::nullopt;
  return std::string(dev[1]);
}

Result<> check_serves(std::string_view unit, std::string_view front, std::string_view option, uint16_t port) {
  const auto served = port_in_unit(unit, option);
  if (!served || *served == port) return {};
  return fail("{} serves {} on port {}, not {}; give that port, or edit the unit and restart it first",
              fronts_file, front, *served, port);
}

/// systemd calls the fronts started even when they cannot bind, as beside a web server on port 443.
Result<> check_ports_are_free(const InitArgs& args) {
  const auto everywhere = [](uint16_t port) { return *transport::SocketAddress::of("0.0.0.0", port); };
  const auto check = [](const auto& bound, std::string_view kind, uint16_t port) -> Result<> {
    if (bound || !bound.error().is(std::errc::address_in_use)) return {};
    return fail("another program on this server uses {} port {}; stop it, or give another port", kind, port);
  };
  KLV_TRY(check(node::TcpListener::bind(everywhere(args.tls_port)), "TCP", args.tls_port));
  return check(transport::UdpSocket::bind(everywhere(args.udp_port)), "UDP", args.udp_port);
}

Result<> write_unit(const fs::path& file, std::string_view text) {
  return with_context(write_atomic(file, text, unit_mode), "write {}", file);
}

Result<> write_cert_units(const CertUnits& units) {
  KLV_TRY(write_unit(cert_service_file, units.service));
  return write_unit(cert_timer_file, units.timer);
}

}  // namespace

Result<Services> Services::plan(agent::Runner& runner, const InitArgs& args) {
  Services services(runner);
  services.agent_unit_ =
      KLV_TRY(agent_unit(args, args.exit_out_if ? args.exit_out_if : default_uplink(runner)));
  services.cert_units_ = KLV_TRY(cert_units(args.binary, proto::server_name(args.public_host), args.etc));
  if (const auto kept = KLV_TRY(with_context(read_text_if_present(fronts_file), "read {}", fronts_file))) {
    KLV_TRY(check_serves(*kept, "UDP", "--udp-listen", args.udp_port));
    KLV_TRY(check_serves(*kept, "TLS", "--tls-listen", args.tls_port));
    KLV_TRY(check_serves(*kept, "WireGuard", "--upstream", args.wg_port));
  } else {
    KLV_TRY(check_ports_are_free(args));
    services.new_fronts_unit_ = KLV_TRY(fronts_unit(args));
  }
  return services;
}

Result<> Services::install(Restarts restarts) {
  if (read_text(agent_file).value_or("") != agent_unit_) {
    KLV_TRY(write_unit(agent_file, agent_unit_));
    restarts.agent = true;
  }
  if (new_fronts_unit_) {
    KLV_TRY(start_new_fronts());
  } else {
    KLV_TRY(systemctl({"daemon-reload"}));
    if (restarts.fronts) KLV_TRY(systemctl({"restart", "klv-node"}));
  }
  KLV_TRY(systemctl({"enable", "klv-agent"}));
  KLV_TRY(systemctl({restarts.agent ? "restart" : "start", "klv-agent"}));
  return start_cert_timer();
}

Result<> Services::systemctl(const std::vector<std::string>& arguments) {
  KLV_TRY(runner_.run("systemctl", arguments));
  return {};
}

Result<> Services::start_new_fronts() {
  KLV_TRY(write_unit(fronts_file, *new_fronts_unit_));
  Result<> started = systemctl({"daemon-reload"});
  if (started) started = systemctl({"enable", "--now", "klv-node"});
  // The next run would take the unit for one that is at work, and never start it.
  if (std::error_code ignored; !started) fs::remove(fronts_file, ignored);
  return started;
}

Result<> Services::start_cert_timer() {
  if (read_text(cert_service_file).value_or("") != cert_units_.service) {
    KLV_TRY(write_cert_units(cert_units_));
    KLV_TRY(systemctl({"daemon-reload"}));
  }
  return systemctl({"enable", "--now", "klv-cert.timer"});
}

Result<> install_cert_check(std::string_view domain, const fs::path& etc) {
  KLV_TRY(check_host_name(domain));
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) return fail(error);

  KLV_TRY(write_cert_units(KLV_TRY(cert_units(program, domain, etc))));
  const bool enabled = KLV_TRY(agent::run_attached("systemctl", {"daemon-reload"})) &&
                       KLV_TRY(agent::run_attached("systemctl", {"enable", "--now", "klv-cert.timer"}));
  if (!enabled) return fail("systemctl failed");
  return {};
}

}  // namespace klv::init
