#include "node/cli/commands.h"
#include "node/setup/acme/renewal.h"
#include "node/setup/services.h"

namespace klv::cli {

Command cert_command() {
  struct Args : acme::CertArgs {
    bool install = false;
  };
  const auto args = std::make_shared<Args>();
  return {
      .name = "cert",
      .description =
          "Get or renew a Let's Encrypt certificate for the TLS front, for the node's own key (TLS-ALPN-01 "
          "on "
          "port 443). Does nothing while the current one is fresh",
      .options =
          {
              Option("--domain", args->domain)
                  .help("Name in the certificate (the TLS server name, e.g. 203-0-113-7.sslip.io)"),
              Option("--etc", args->etc).by_default("/etc/kalvoren"),
              Option("--staging", args->staging)
                  .help("Let's Encrypt staging: checks that validation works, installs nothing"),
              Option("--force", args->force).help("Renew even if the current certificate is fresh"),
              Option("--restart", args->restart)
                  .by_default("")
                  .help("Restart this unit after installing a new certificate"),
              Option("--install", args->install)
                  .help("Write and enable klv-cert.service + klv-cert.timer (daily check) instead"),
          },
      .run =
          [args] {
            return args->install ? init::install_cert_check(args->domain, args->etc) : acme::run(*args);
          },
  };
}

}  // namespace klv::cli
