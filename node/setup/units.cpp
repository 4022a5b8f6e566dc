#include "node/setup/units.h"

#include <algorithm>

#include "core/base/text.h"
#include "node/setup/unit_path.h"

namespace klv::init {
namespace {

using fmt::arg;

constexpr std::string_view agent_service = R"([Unit]
Description=Kalvoren node agent: network state, joins, WireGuard peers and firewall
After=network-online.target klv-node.service
Wants=network-online.target

[Service]
ExecStart={} agent --state {} --etc {} --wg-interface {} --wg-port {} --listen 127.0.0.1:7001{}
AmbientCapabilities=CAP_NET_ADMIN CAP_NET_RAW
CapabilityBoundingSet=CAP_NET_ADMIN CAP_NET_RAW
NoNewPrivileges=yes
ProtectSystem=strict
ReadWritePaths={} {} /run
ProtectHome=yes
PrivateTmp=yes
Restart=always
RestartSec=2

[Install]
WantedBy=multi-user.target
)";

constexpr std::string_view fronts_command =
    "{program} serve --params {credentials}/obfs.conf --params-dir {credentials} --params-prefix obfsd_ "
    "--tls-cert {credentials}/tls.crt --tls-key {credentials}/tls.key "
    "--udp-listen 0.0.0.0:{udp} --tls-listen 0.0.0.0:{tls} --upstream 127.0.0.1:{wg}";

constexpr std::string_view fronts_service = R"([Unit]
Description=Kalvoren node: obfuscated UDP and TLS fronts in front of WireGuard
After=network-online.target
Wants=network-online.target

[Service]
ExecStart={command}
LoadCredential=obfs.conf:{etc}/obfs.conf
# Every network's params (obfs.d/<network>.conf), loaded as obfsd_<file>.
LoadCredential=obfsd:{etc}/obfs.d
LoadCredential=tls.crt:{etc}/tls.crt
LoadCredential=tls.key:{etc}/tls.key
DynamicUser=yes
AmbientCapabilities=CAP_NET_BIND_SERVICE
CapabilityBoundingSet=CAP_NET_BIND_SERVICE
NoNewPrivileges=yes
ProtectSystem=strict
ProtectHome=yes
PrivateTmp=yes
PrivateDevices=yes
RestrictAddressFamilies=AF_INET AF_INET6
LimitNOFILE=65536
Restart=always
RestartSec=2

[Install]
WantedBy=multi-user.target
)";

constexpr std::string_view cert_service = R"([Unit]
Description=Kalvoren node: Let's Encrypt certificate for the TLS front
After=network-online.target
Wants=network-online.target

[Service]
Type=oneshot
ExecStart={} cert --domain {} --etc {} --restart klv-node.service
)";

constexpr std::string_view cert_timer = R"([Unit]
Description=Kalvoren node: check the TLS certificate daily

[Timer]
OnBootSec=5min
OnUnitActiveSec=1d
RandomizedDelaySec=1h
Persistent=true

[Install]
WantedBy=timers.target
)";

}  // namespace

Result<std::string> agent_unit(const InitArgs& args, const std::optional<std::string>& exit_device) {
  const UnitPath program = KLV_TRY(UnitPath::of_program(args.binary));
  const UnitPath state = KLV_TRY(UnitPath::of(args.state));
  const UnitPath etc = KLV_TRY(UnitPath::of(args.etc));
  const std::string exit = exit_device ? " --exit-out-if " + *exit_device : "";
  return fmt::format(agent_service, program.as_word(), state.as_argument(), etc.as_argument(),
                     args.wg_interface, args.wg_port, exit, state.as_word(), etc.as_word());
}

Result<std::string> fronts_unit(const InitArgs& args) {
  const UnitPath program = KLV_TRY(UnitPath::of_program(args.binary));
  const UnitPath etc = KLV_TRY(UnitPath::of(args.etc));
  const std::string command = fmt::format(
      fronts_command, arg("program", program.as_word()), arg("credentials", "${CREDENTIALS_DIRECTORY}"),
      arg("udp", args.udp_port), arg("tls", args.tls_port), arg("wg", args.wg_port));
  return fmt::format(fronts_service, arg("command", command), arg("etc", etc.as_value()));
}

std::optional<uint16_t> port_in_unit(std::string_view unit, std::string_view option) {
  for (const std::string_view line : lines(unit)) {
    if (trim(line).starts_with('#') || trim(line).starts_with(';')) continue;
    const auto all = words(line);
    const auto found = std::ranges::find(all, option);
    if (all.end() - found < 2) continue;
    const std::string_view address = found[1];
    return parse_number<uint16_t>(address.substr(address.rfind(':') + 1));
  }
  return std::nullopt;
}

Result<CertUnits> cert_units(const fs::path& program, std::string_view domain, const fs::path& etc) {
  const std::string program_word = KLV_TRY(UnitPath::of_program(program)).as_word();
  const std::string etc_argument = KLV_TRY(UnitPath::of(etc)).as_argument();
  return CertUnits{fmt::format(cert_service, program_word, domain, etc_argument), std::string(cert_timer)};
}

}  // namespace klv::init
