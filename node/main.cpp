#include <csignal>

#include <nss.h>
#include <openssl/crypto.h>

#include "node/cli/commands.h"

namespace {

/// This one static file runs on any server, so it must never load that server's shared objects: neither the
/// modules that its nsswitch.conf names, nor the providers of its openssl.cnf.
void keep_to_built_in_code() {
  __nss_configure_lookup("hosts", "files dns");
  OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace klv::cli;

  keep_to_built_in_code();
  // A peer or a child that has gone is the error of one write, not the end of the process.
  std::signal(SIGPIPE, SIG_IGN);

  const Command program{
      .name = "klv-node",
      .description = "Kalvoren node",
      .subcommands =
          {
              gen_obfs_command(),
              gen_cert_command(),
              cert_command(),
              serve_command(),
              init_command(),
              agent_command(),
          },
  };
  return execute(program, {argv + 1, argv + argc});
}
