#include "node/cli/commands.h"
#include "node/common/certificate.h"

namespace klv::cli {

Command gen_cert_command() {
  struct Args {
    std::string name;
    fs::path dir;
  };
  const auto args = std::make_shared<Args>();
  return {
      .name = "gen-cert",
      .description = "Generate a self-signed TLS certificate for the TLS front and print its pin",
      .options =
          {
              Option("--name", args->name).help("Name in the certificate (same as the SNI clients send)"),
              Option("--dir", args->dir),
          },
      .run = [args]() -> Result<> {
        const Hash pin = KLV_TRY(node::write_self_signed(args->name, args->dir));
        fmt::print("{}\n", pin.to_base64());
        return {};
      },
  };
}

}  // namespace klv::cli
