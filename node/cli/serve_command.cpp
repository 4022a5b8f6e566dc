#include "node/cli/commands.h"
#include "node/fronts/serve.h"

namespace klv::cli {

Command serve_command() {
  const auto args = std::make_shared<node::ServeArgs>();
  return {
      .name = "serve",
      .description = "Run the fronts in front of kernel WireGuard",
      .options =
          {
              Option("--params", args->params)
                  .help("File with `Jc = ..`, `S1 = ..`, `H1 = ..` lines (also derives the TLS token)"),
              Option("--params-dir", args->params_dir)
                  .help(
                      "More param sets, one per network: every file in this directory whose name starts with "
                      "`--params-prefix` (systemd loads `obfs.d/` as `obfsd_<file>` credentials)"),
              Option("--params-prefix", args->params_prefix).by_default(""),
              Option("--udp-listen", args->udp_listen).by_default("0.0.0.0:51821"),
              Option("--tls-listen", args->tls_listen).by_default("0.0.0.0:443"),
              Option("--tls-cert", args->tls_cert)
                  .needs({"--tls-key"})
                  .help("PEM certificate; TLS front is off when not given"),
              Option("--tls-key", args->tls_key).needs({"--tls-cert"}),
              Option("--upstream", args->upstream).by_default("127.0.0.1:51820"),
              Option("--check-listen", args->check_listen)
                  .needs({"--exit-ip", "--exit-country", "--exit-timezone"})
                  .help("Leak check page; bind it to the node's tunnel address so only clients reach it"),
              Option("--exit-ip", args->exit_ip).help("The public IP sites see for this exit"),
              Option("--exit-country", args->exit_country),
              Option("--exit-timezone", args->exit_timezone),
              Option("--agent", args->agent)
                  .by_default("127.0.0.1:7001")
                  .help("The node agent; `/_klv/` requests on the TLS port are piped to it"),
          },
      .run = [args] { return node::serve(*args); },
  };
}

}  // namespace klv::cli
