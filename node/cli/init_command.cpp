#include "node/cli/commands.h"
#include "node/setup/init.h"
#include "node/setup/set_up_lock.h"

namespace klv::cli {

Command init_command() {
  const auto args = std::make_shared<init::InitArgs>();
  return {
      .name = "init",
      .description = "Make this server a node: keys, WireGuard, TLS, params, services. Prints JSON",
      .options =
          {
              Option("--state", args->state).by_default("/var/lib/kalvoren"),
              Option("--etc", args->etc).by_default("/etc/kalvoren"),
              Option("--wg-interface", args->wg_interface),
              Option("--wg-port", args->wg_port).by_default("51820"),
              Option("--public-host", args->public_host).help("Public IP or name clients use"),
              Option("--udp-port", args->udp_port).by_default("51821"),
              Option("--tls-port", args->tls_port).by_default("443"),
              Option("--obfs-file", args->obfs_file)
                  .help("The network's obfuscation params (second and later nodes)"),
              Option("--country", args->country),
              Option("--time-zone", args->time_zone),
              Option("--exit-out-if", args->exit_out_if)
                  .help("Uplink for NAT (default: the default route's device)"),
              Option("--no-systemd", args->no_systemd).help("Do not write or start systemd units"),
              Option("--operator", args->operator_key)
                  .help("The installing admin's public key (base64): may share this server with other "
                        "networks"),
              Option("--binary", args->binary).by_default("/usr/local/bin/klv-node"),
          },
      .run = [args]() -> Result<> {
        const UniqueFd lock = KLV_TRY(init::lock_set_up(args->state));
        agent::System system;
        const std::string description = KLV_TRY(init::run(system, *args));
        fmt::print("{}\n", description);
        return {};
      },
  };
}

}  // namespace klv::cli
